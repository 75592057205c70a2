// A file name is bytes: whatever a scanner, an archive or an old file
// server writes (any byte but '/' and NUL) goes through the runner to one
// job, one OCR start and one output of exactly that name.
#include "Installation.h"
#include "PdfFixtures.h"
#include "TestDatabase.h"
#include "Waiting.h"

#include <QByteArray>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct NameCase {
    const char* what;
    std::string name;
};

const std::vector<NameCase>& HostileNames() {
    static const std::vector<NameCase> names = {
        {"Latin-1 letters", "Rechnung \xe4\xf6\xfc.pdf"},
        {"a lone 0xFF", "\xff.pdf"},
        {"an overlong UTF-8 slash", "over\xc0\xaflong.pdf"},
        {"255 bytes", std::string(251, 'L') + ".pdf"},
        {"blanks and quotes", "a \"quoted\" 'name'  with blanks .pdf"},
    };
    return names;
}

QString Hex(const std::string& bytes) {
    return QString::fromLatin1(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex().toUpper());
}

int JobsOf(const Installation& inst, const std::string& source, const QString& where) {
    return QuerySql(inst.dir.root(),
                    QString("SELECT count(*) FROM Job WHERE hex(Source) = '%1' AND %2")
                        .arg(Hex(source), where))
        .toInt();
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Drops every name into the source folder and checks that each ends as one
// finished job with one output of its own name, and that the status is OK.
void ExpectEveryNameDoneOnce(Installation& inst) {
    std::vector<std::string> expected;
    for (const auto& c : HostileNames()) {
        inst.dir.write("in/" + c.name, ScanPdf(1));
        expected.push_back(c.name);
    }
    auto runner = inst.start();
    const auto done = [&] {
        return QuerySql(inst.dir.root(), "SELECT count(*) FROM Job WHERE State = 'done'").toInt() ==
               static_cast<int>(expected.size());
    };
    ASSERT_TRUE(WaitUntil(done, 180s, 100ms)) << runner->output();

    ChildProcess status(inst.runner, {"--status"}, {"LC_ALL=C", "TMPDIR=" + inst.tmp});
    EXPECT_EQ(status.wait(30s), 0) << status.output();
    EXPECT_NE(status.output().find("Status: OK"), std::string::npos) << status.output();
    runner->kill(SIGTERM);
    EXPECT_EQ(runner->wait(10s), 0);

    const std::string log = runner->output();
    EXPECT_EQ(log.find("OCR neu gestartet"), std::string::npos) << log;
    EXPECT_EQ(log.find("fehlgeschlagen"), std::string::npos) << log;
    EXPECT_EQ(inst.list("out"), Sorted(expected)) << "an output is missing, doubled or misnamed";
    for (const auto& c : HostileNames()) {
        const std::string source = inst.in + "/" + c.name;
        EXPECT_EQ(JobsOf(inst, source, "1"), 1) << c.what;
        EXPECT_EQ(JobsOf(inst, source, "State = 'done' AND Attempts = 1"), 1) << c.what;
        EXPECT_EQ(inst.dir.read("out/" + c.name).substr(0, 5), "%PDF-") << c.what;
        EXPECT_EQ(inst.dir.read("backup/" + c.name), ScanPdf(1)) << c.what;
        EXPECT_FALSE(inst.dir.exists("in/" + c.name)) << c.what;
    }
}

} // namespace

TEST(ByteNames, EachNameEndsAsOneDoneJobThroughTheTestOcrProgram) {
    Installation inst;
    ExpectEveryNameDoneOnce(inst);
    // One start per document, and the program was given the name as it is.
    std::vector<std::string> destinations;
    for (const auto& call : inst.ocrCalls())
        for (const auto& argument : call.arguments)
            if (argument.starts_with("Dest="))
                destinations.push_back(argument.substr(5));
    std::vector<std::string> expected;
    for (const auto& c : HostileNames())
        expected.push_back(inst.out + "/" + c.name);
    EXPECT_EQ(Sorted(destinations), Sorted(expected));
}

TEST(ByteNames, EachNameEndsAsOneDoneJobThroughTheRealOcrProgram) {
    Installation inst;
    std::filesystem::copy_file(ProgramDir() + "/Glyphon64", inst.dir.root() + "/Glyphon64",
                               std::filesystem::copy_options::overwrite_existing);
    ExpectEveryNameDoneOnce(inst);
    for (const auto& name : inst.list("tmp/ScandorCache"))
        EXPECT_FALSE(name.ends_with(".tif") || name.ends_with(".DAT")) << name;
}
