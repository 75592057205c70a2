// `ScandorRun --status` tells the truth: every active task that the runner
// skips or cannot serve is named with its reason and makes the status
// ATTENTION, in the text, in JSON and in the Prometheus text format, and
// both documents stay valid whatever bytes the file names hold.
#include "runner/StatusJson.h"
#include "runner/StatusOutput.h"
#include "runner/StatusPrometheus.h"
#include "shared/VisibleText.h"

#include "AsUnprivileged.h"
#include "Installation.h"
#include "PostgresServer.h"
#include "RunnerFixture.h"
#include "TestDatabase.h"
#include "Waiting.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <pwd.h>
#include <random>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Whether the bytes are well-formed UTF-8, by Qt's decoder: it replaces
// anything ill-formed, so only valid text comes back unchanged.
bool IsValidUtf8(const std::string& bytes) {
    // The length is passed along so that a zero byte inside the name does not end the text early.
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromUtf8(raw).toUtf8() == raw;
}

// Spells bytes as plain ASCII, for SQL blob literals and for failure messages about names that
// could not be printed as they are.
QString Hex(const std::string& bytes) {
    return QString::fromLatin1(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex());
}

// One sample of the Prometheus text format.
struct Sample {
    std::string name;
    std::map<std::string, std::string> labels; // values unescaped
    // Kept as the text that was written, so a test compares "1" and not a rounded number.
    std::string value;
};

// Parses the text exposition format strictly: HELP and TYPE once per
// family and before its samples, the samples of a family together, names
// and label names of the allowed characters, label values with no escape
// but \\, \" and \n, and a number as the value. Fails the test otherwise.
std::vector<Sample> ParsePrometheus(const std::string& text) {
    std::vector<Sample> samples;
    std::map<std::string, int> help, type;
    // Families whose block has ended. A HELP or TYPE line for one of them means that its lines are
    // not together.
    std::set<std::string> finished;
    // The family named by the latest HELP or TYPE line; each sample that follows must carry this
    // name.
    std::string current;
    // A colon is allowed in metric names but not in label names, hence the flag. The cast keeps
    // isdigit and isalnum defined for bytes above 0x7f, which are negative where char is signed.
    const auto isName = [](const std::string& name, bool colon) {
        if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
            return false;
        for (char c : name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (colon && c == ':')))
                return false;
        return true;
    };
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line has no line end";
    std::size_t start = 0;
    // Takes complete lines only. Text after the last line end is never parsed, and the check of
    // start against the size at the end of the function catches it.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line.starts_with("# HELP ") || line.starts_with("# TYPE ")) {
            // Both prefixes are 7 characters long, and the character at index 2, H or T, tells
            // them apart.
            const std::string rest = line.substr(7);
            const std::string name = rest.substr(0, rest.find(' '));
            EXPECT_TRUE(isName(name, true)) << line;
            auto& seen = line[2] == 'H' ? help : type;
            EXPECT_EQ(++seen[name], 1) << "twice: " << line;
            EXPECT_FALSE(finished.contains(name)) << "after its samples: " << line;
            if (line[2] == 'T') {
                // What follows the name must be exactly this, so any other metric type fails.
                EXPECT_EQ(rest.substr(name.size()), " gauge") << line;
            }
            // HELP and TYPE of one family follow each other with the same name and leave it open;
            // a new name closes the one before. The first time this stores the empty string, which
            // no accepted name can equal.
            if (current != name)
                finished.insert(current);
            current = name;
            continue;
        }
        EXPECT_FALSE(line.starts_with('#')) << "unknown comment: " << line;
        Sample sample;
        std::size_t i = 0;
        while (i < line.size() && line[i] != '{' && line[i] != ' ')
            ++i;
        sample.name = line.substr(0, i);
        EXPECT_TRUE(isName(sample.name, true)) << line;
        if (i < line.size() && line[i] == '{') {
            ++i;
            while (i < line.size() && line[i] != '}') {
                const std::size_t equals = line.find('=', i);
                if (equals == std::string::npos || equals + 1 >= line.size() ||
                    line[equals + 1] != '"') {
                    // The other checks note a failure and read on, but here there is no quoted
                    // value from which to find the next label, so parsing ends with the samples
                    // read so far.
                    ADD_FAILURE() << "no label value: " << line;
                    return samples;
                }
                const std::string label = line.substr(i, equals - i);
                EXPECT_TRUE(isName(label, false)) << line;
                std::string value;
                // The value starts two characters after the equals sign, behind the quote. Braces,
                // commas and equals signs inside the quotes are consumed here and cannot end the
                // label or the label set.
                for (i = equals + 2; i < line.size() && line[i] != '"'; ++i) {
                    if (line[i] != '\\') {
                        value += line[i];
                        continue;
                    }
                    // A backslash as the last character of the line yields a zero byte, which the
                    // check below rejects without reading past the end.
                    const char escaped = ++i < line.size() ? line[i] : '\0';
                    EXPECT_TRUE(escaped == '\\' || escaped == '"' || escaped == 'n')
                        << "escape \\" << escaped << " in " << line;
                    value += escaped == 'n' ? '\n' : escaped;
                }
                EXPECT_LT(i, line.size()) << "unterminated label value: " << line;
                // The insertion fails when the same label name occurs twice in one sample.
                EXPECT_TRUE(sample.labels.emplace(label, value).second) << line;
                // Steps over the closing quote, then over a comma if one follows; the outer loop
                // ends at the closing brace.
                if (++i < line.size() && line[i] == ',')
                    ++i;
            }
            ++i;
        }
        EXPECT_TRUE(i < line.size() && line[i] == ' ') << line;
        sample.value = line.substr(i + 1);
        char* valueEnd = nullptr;
        // strtod stops at the first character that is not part of the number, so reaching the end
        // proves that nothing follows it, such as a timestamp. An empty text would reach the end
        // too and is therefore excluded separately.
        std::strtod(sample.value.c_str(), &valueEnd);
        EXPECT_TRUE(!sample.value.empty() && *valueEnd == '\0') << "value of " << line;
        EXPECT_EQ(sample.name, current) << "a sample outside its family: " << line;
        // The lookup adds a zero for an unknown name, so a family without the line fails the
        // comparison instead of throwing.
        EXPECT_EQ(help[sample.name], 1) << "no HELP: " << line;
        EXPECT_EQ(type[sample.name], 1) << "no TYPE: " << line;
        samples.push_back(std::move(sample));
    }
    EXPECT_EQ(start, text.size());
    return samples;
}

// The value of the one sample of `name` with exactly `labels`; "" if none.
std::string ValueOf(const std::vector<Sample>& samples, const std::string& name,
                    const std::map<std::string, std::string>& labels = {}) {
    std::string value;
    // Goes through all samples even after a match, because a second one with the same name and
    // labels is a failure. The labels must be equal as a whole: a sample with one label more does
    // not match.
    for (const auto& s : samples)
        if (s.name == name && s.labels == labels) {
            EXPECT_TRUE(value.empty()) << "two samples " << name;
            value = s.value;
        }
    return value;
}

// Text that does not parse is recorded as a failure and gives an empty object. Lookups in it
// return default values, so the caller's checks go on and fail as well.
QJsonObject ParseJson(const std::string& text) {
    EXPECT_TRUE(IsValidUtf8(text)) << text;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << text;
    return document.object();
}

// Keeps order and repeats: two unreadable files in one task give the kind twice.
std::vector<TaskProblemKind> KindsOf(const TTaskStatus& task) {
    std::vector<TaskProblemKind> kinds;
    for (const auto& problem : task.problems)
        kinds.push_back(problem.kind);
    return kinds;
}

// Stores tasks in a database of its own and collects the status from it directly, without starting
// the program.
class StatusReport : public RunnerFixture {
  protected:
    // Adds a task on the three folders and returns its ID.
    int addTask(const std::string& source, const std::string& destination,
                const std::string& backup, bool active = true) {
        // Doubling the single quote is what an SQL string literal needs; the double quotes,
        // backslashes and line ends in some of the folder names go in as they are.
        const auto quoted = [](const std::string& text) {
            return "'" + QString::fromStdString(text).replace("'", "''") + "'";
        };
        ExecSql(dir.root(), QString("INSERT INTO \"Task\" (\"Aktiv\", \"Source\", \"Destination\", "
                                    "\"Backup\", \"FileLiveTime\") VALUES (%1, %2, %3, %4, 0)")
                                .arg(active ? "TRUE" : "FALSE", quoted(source), quoted(destination),
                                     quoted(backup)));
        // The newest row has the highest ID, as the tests add tasks one after another and delete
        // none.
        return QuerySql(dir.root(), "SELECT max(\"ID\") FROM \"Task\"").toInt();
    }
    TServiceStatus collect() {
        openDataModule();
        return CollectStatus(*dm, std::time(nullptr));
    }
    // Returns a reference into the status, which must outlive its use. An ID that is not there
    // throws and so fails the test, since there is no task to refer to.
    static const TTaskStatus& taskOf(const TServiceStatus& status, int id) {
        for (const auto& task : status.tasks)
            if (task.id == id)
                return task;
        throw std::logic_error("no task " + std::to_string(id));
    }
};

} // namespace

TEST(Utf8Text, KeepsWellFormedUtf8AndEscapesEveryOtherByte) {
    const struct {
        const char* what;
        std::string bytes, expected;
    } cases[] = {
        {"ASCII with quotes and a line end", "a \"b\"\n", "a \"b\"\n"},
        {"a backslash, doubled", "a\\c", "a\\\\c"},
        {"the four characters \\xff, unlike the byte", "\\xff", "\\\\xff"},
        {"two-, three- and four-byte characters", "\xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80",
         "\xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"Latin-1", "M\xfcller.pdf", "M\\xfcller.pdf"},
        {"a lone 0xFF", "\xff", "\\xff"},
        {"a continuation byte alone", "\x80x", "\\x80x"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a sequence cut off at the end", "a\xe2\x82", "a\\xe2\\x82"},
        {"a sequence cut off by ASCII", "\xe2\x82x", "\\xe2\\x82x"},
        {"the largest character", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    };
    for (const auto& c : cases) {
        // Valid sequences stay as they are, each ill-formed byte becomes \x and two hex digits,
        // and a backslash is doubled. The doubling keeps a name that spells \xff in four
        // characters apart from the single byte 0xff.
        EXPECT_EQ(Utf8Text(c.bytes), c.expected) << c.what;
        EXPECT_TRUE(IsValidUtf8(Utf8Text(c.bytes))) << c.what;
    }
    // Whatever the bytes, the text is valid and says the same of valid text.
    std::mt19937 random(21);
    // The generator has a fixed seed, so a failing round comes again on the next run.
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 12, '\0');
        // About three bytes in four are 0x80 or above: half come from that range alone and half
        // from all 256 values. Broken and cut-off sequences are therefore frequent among names of
        // 0 to 11 bytes.
        for (char& b : bytes)
            b = static_cast<char>(random() % 2 ? 0x80 + random() % 0x80 : random() % 0x100);
        const std::string text = Utf8Text(bytes);
        ASSERT_TRUE(IsValidUtf8(text)) << Hex(bytes).toStdString();
        // A backslash changes even valid text, because it is doubled; such names are left out of
        // the comparison.
        if (IsValidUtf8(bytes) && bytes.find('\\') == std::string::npos) {
            ASSERT_EQ(text, bytes) << Hex(bytes).toStdString();
        }
    }
}

TEST(VisibleText, WritesEveryControlCharacterVisiblyAndNoTwoNamesAlike) {
    // The C1 case is written as two adjacent literals because a hex escape takes in every hex
    // digit after it: the b that follows \x85 would become part of the number.
    const struct {
        const char* what;
        std::string bytes, expected;
    } cases[] = {
        {"line end, return, tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
        {"escape and DEL", "\x1b[31m\x7f", "\\x1b[31m\\x7f"},
        {"C1 next line and CSI",
         "a\xc2\x85"
         "b\xc2\x9b",
         "a\\u0085b\\u009b"},
        {"no-break space is no control", "\xc2\xa0\xc3\xbc", "\xc2\xa0\xc3\xbc"},
        {"a byte that is no UTF-8", "\xff", "\\xff"},
        {"the four characters \\xff", "\\xff", "\\\\xff"},
        {"a backslash before n", "\\n", "\\\\n"},
    };
    // Unlike Utf8Text, which leaves a line end alone, this spelling turns control characters into
    // escapes too, so a name fits on one line.
    for (const auto& c : cases)
        EXPECT_EQ(VisibleText(c.bytes), c.expected) << c.what;
    // Different names never read the same, and no control character is left.
    std::mt19937 random(7);
    // Maps each text to the name that first produced it.
    std::map<std::string, std::string> seen;
    for (int round = 0; round < 5000; ++round) {
        std::string bytes(random() % 6, '\0');
        for (char& b : bytes) {
            // The pool holds the characters that escapes are spelled with next to the bytes that
            // get escaped. A name can thus contain the byte 0x1b or letters that resemble its
            // escape, which is where two names could end up alike. The array has no terminator, so
            // its size is the number of choices, 13.
            const char pool[] = {'\\', 'x',  'f',    'n',    'u',    '0',   '8',
                                 '5',  '\n', '\x1b', '\xc2', '\x85', '\xff'};
            b = pool[random() % sizeof pool];
        }
        const std::string text = VisibleText(bytes);
        for (unsigned char c : text)
            ASSERT_TRUE(c >= 0x20 && c != 0x7f) << Hex(bytes).toStdString();
        // The loop above looks at single bytes and cannot see a C1 control, which takes two. 0x85
        // is the one continuation byte in the pool, so this pair is the only one that can form.
        ASSERT_EQ(text.find("\xc2\x85"), std::string::npos) << Hex(bytes).toStdString();
        // Names of at most 5 characters repeat within 5000 rounds, the empty one above all. An
        // existing entry is therefore fine if it came from the same bytes.
        const auto [it, fresh] = seen.emplace(text, bytes);
        ASSERT_TRUE(fresh || it->second == bytes)
            << Hex(bytes).toStdString() << " and " << Hex(it->second).toStdString();
    }
}

// One database with a task per situation: each task gets exactly the
// problems the runner would meet, and nothing else.
TEST_F(StatusReport, NamesEveryActiveTaskTheRunnerSkipsOrCannotRead) {
    std::map<std::string, int> ids;
    std::map<std::string, std::string> folders;
    // Makes the three folders but does not store the task yet, so that a case can remove or fill a
    // folder before it calls add.
    const auto task = [&](const std::string& name, bool active = true) {
        const std::string in = dir.mkdir(name + "/in"), out = dir.mkdir(name + "/out"),
                          backup = dir.mkdir(name + "/backup");
        // The parent of the three folders, from which the expected texts are built.
        folders[name] = dir.path(name);
        return std::tuple{in, out, backup, active};
    };
    // Remembers the ID under the case's name, since the texts and lookups below need it.
    const auto add = [&](const std::string& name, const std::string& in, const std::string& out,
                         const std::string& backup,
                         bool active = true) { ids[name] = addTask(in, out, backup, active); };
    {
        // Files the scan passes over silently are no problem.
        auto [in, out, backup, active] = task("fine");
        // The leading dot alone rules this entry out; without it the FIFO would be reported, as in
        // the irregular case.
        ASSERT_EQ(::mkfifo((in + "/.hidden.pdf").c_str(), 0600), 0);
        dir.mkdir("fine/in/folder.pdf");
        dir.write("fine/in/note.txt", "x");
        dir.write("fine/in/a.pdf", "%PDF");
        add("fine", in, out, backup, active);
    }
    {
        auto [in, out, backup, active] = task("no-destination");
        ::rmdir(out.c_str());
        // Skipped as a whole: its files are not looked at.
        ASSERT_EQ(::mkfifo((in + "/fifo.pdf").c_str(), 0600), 0);
        add("no-destination", in, out, backup, active);
    }
    {
        auto [in, out, backup, active] = task("nothing");
        // All three folders are missing, but one problem is expected, for the Source: the first
        // missing folder settles the task.
        add("nothing", in + "/gone", out + "/gone", backup + "/gone", active);
    }
    {
        auto [in, out, backup, active] = task("source-is-a-file");
        // The path exists but is a file, which counts as a missing folder.
        add("source-is-a-file", dir.write("source-is-a-file/file", "x"), out, backup, active);
    }
    {
        auto [in, out, backup, active] = task("backup-is-source");
        // The added slash makes the two texts differ although they mean the same folder, so
        // comparing the strings alone would not find it.
        add("backup-is-source", in, out, in + "/", active);
    }
    {
        auto [in, out, backup, active] = task("irregular");
        ASSERT_EQ(::mkfifo((in + "/fifo.pdf").c_str(), 0600), 0);
        // The target is a regular file, so the entry is reported for being a link and not for what
        // it points to. The capital extension still counts as a PDF.
        ASSERT_EQ(::symlink("/etc/passwd", (in + "/LINK.PDF").c_str()), 0);
        dir.write("irregular/in/b.pdf", "%PDF");
        add("irregular", in, out, backup, active);
    }
    {
        auto [in, out, backup, active] = task("inactive", false);
        // The missing Destination would be a problem if the task were active; here the list must
        // stay empty.
        add("inactive", in, out + "/gone", backup, active);
    }
    const TServiceStatus status = collect();
    // The inactive task is listed as well, merely without problems.
    ASSERT_EQ(status.tasks.size(), ids.size());
    using K = TaskProblemKind;
    const struct {
        std::string task;
        std::vector<TaskProblemKind> kinds;
        std::vector<std::string> texts; // each problem's text, in order
        // Counts the files the runner could take: the irregular task has three PDF names but one
        // regular file, so 1, and a skipped task has 0.
        int waiting;
    } expected[] = {
        {"fine", {}, {}, 1},
        {"no-destination",
         {K::MissingFolder},
         {"Destination Directory missing:" + folders["no-destination"] + "/out"},
         0},
        {"nothing",
         {K::MissingFolder},
         {"Source Directory missing:" + folders["nothing"] + "/in/gone"},
         0},
        {"source-is-a-file",
         {K::MissingFolder},
         {"Source Directory missing:" + folders["source-is-a-file"] + "/file"},
         0},
        {"backup-is-source",
         {K::FolderAlias},
         {"Task " + std::to_string(ids["backup-is-source"]) +
          " skipped, Destination or Backup is the Source folder: Source=" +
          folders["backup-is-source"] + "/in Destination=" + folders["backup-is-source"] +
          "/out Backup=" + folders["backup-is-source"] + "/in/"},
         0},
        {"irregular",
         {K::UnreadableFile, K::UnreadableFile},
         {"Not a regular file, never read: " + folders["irregular"] +
              "/in/LINK.PDF (symbolic link)",
          "Not a regular file, never read: " + folders["irregular"] + "/in/fifo.pdf (FIFO)"},
         1},
        {"inactive", {}, {}, 0},
    };
    for (const auto& e : expected) {
        const TTaskStatus& t = taskOf(status, ids[e.task]);
        // A wrong number of problems already fails here, so the loop below only has to stay within
        // both lists. The link comes before the FIFO because capital L sorts before small f.
        EXPECT_EQ(KindsOf(t), e.kinds) << e.task;
        for (std::size_t i = 0; i < e.texts.size() && i < t.problems.size(); ++i)
            EXPECT_EQ(t.problems[i].text, e.texts[i]) << e.task;
        EXPECT_EQ(t.filesWaiting, e.waiting) << e.task;
    }
    // The text names the task and the reason.
    const std::string text = FormatStatus(status);
    EXPECT_NE(text.find("Task " + std::to_string(ids["no-destination"]) + " " +
                        folders["no-destination"] + "/in: "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n  problem: Destination Directory missing:" + folders["no-destination"] +
                        "/out\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Status: ATTENTION"), std::string::npos) << text;
}

// Folders and files the service user cannot use: the runner would skip
// nothing and fail on every file, so the status names each of them.
TEST(StatusProblems, NamesFoldersAndFilesTheUserCannotUse) {
    TempFolder dir;
    // Another user has to get through the parent folders to reach the ones being checked. This one
    // and each case's base folder are opened, so a refusal can come only from the modes of the
    // case.
    dir.chmod(".", 0755);
    const struct {
        const char* what;
        // 0333 allows entering and writing but not listing; 0555 allows listing but no change.
        // 0755 keeps the backup writable for its owner, while the user of the check is someone
        // else.
        mode_t source, destination, backup, file;
        std::vector<std::string> texts; // with {in}, {out}, {backup}, {file}
    } cases[] = {
        {"all usable", 0777, 0777, 0777, 0644, {}},
        {"a source that cannot be listed (the runner skips the task)",
         0333,
         0777,
         0777,
         0644,
         {"Source Directory not accessible: {in} (Permission denied)"}},
        {"a source in which nothing can be deleted",
         0555,
         0777,
         0777,
         0644,
         {"Source folder not writable: {in}"}},
        {"read-only destination and backup",
         0777,
         0555,
         0755,
         0644,
         {"Destination folder not writable: {out}", "Backup folder not writable: {backup}"}},
        {"a file nobody may read",
         0777,
         0777,
         0777,
         0000,
         {"File can not be opened: {file} (Permission denied)"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter moves on here, so folder case0 belongs to task ID 1 and no task gets the ID
        // 0.
        const std::string base = "case" + std::to_string(n++);
        TaskSettings task;
        task.id = n;
        task.aktiv = true;
        task.source = dir.mkdir(base + "/in");
        task.destination = dir.mkdir(base + "/out");
        task.backup = dir.mkdir(base + "/backup");
        // The file is written before the folders get their modes, as a source of 0555 would refuse
        // a new file to an ordinary user.
        const std::string file = dir.write(base + "/in/a.pdf", "%PDF");
        dir.chmod(base, 0755);
        dir.chmod(base + "/in/a.pdf", c.file);
        dir.chmod(base + "/in", c.source);
        dir.chmod(base + "/out", c.destination);
        dir.chmod(base + "/backup", c.backup);
        std::vector<std::string> texts;
        {
            // Rights are checked as another user because root may read and write whatever the mode
            // bits say. The block ends that before the modes are changed back below.
            AsUnprivileged user;
            if (!user.unprivileged())
                GTEST_SKIP() << "no unprivileged user to check access rights as";
            for (const auto& problem : FolderProblems(task, std::time(nullptr)))
                texts.push_back(problem.text);
            // A source without any read bit cannot be listed, so no scan would ever come to its
            // file: 0333 & 0444 is 0 and the file is not asked about.
            if (c.source & 0444)
                if (auto problem = SourceEntryProblem(file, platform::EntryKind::Regular))
                    texts.push_back(problem->text);
        }
        std::vector<std::string> expected;
        // Works on a copy of the text, because the folder paths are known only now. Each marker is
        // replaced once, at its first place.
        for (std::string text : c.texts) {
            for (const auto& [key, value] :
                 {std::pair{"{in}", task.source}, std::pair{"{out}", task.destination},
                  std::pair{"{backup}", task.backup}, std::pair{"{file}", file}})
                if (auto at = text.find(key); at != std::string::npos)
                    text.replace(at, std::strlen(key), value);
            expected.push_back(text);
        }
        EXPECT_EQ(texts, expected) << c.what;
        dir.chmod(base + "/in", 0755); // so that the folder can be removed
    }
}

// A file that waits longer than WaitingAlarmMinutes is a problem of its
// task, whatever keeps it there: the cap, a full destination, a runner that
// hangs. 0 switches the alarm off; an inactive task has none.
TEST_F(StatusReport, AFileWaitingLongerThanTheAlarmIsAProblem) {
    const int active = addTask(dir.mkdir("in"), dir.mkdir("out"), dir.mkdir("backup"));
    // Shares Destination and Backup with the active task and differs in its Source and the active
    // flag, so only the flag can explain a different result.
    const int inactive = addTask(dir.mkdir("off"), dir.path("out"), dir.path("backup"), false);
    for (const char* folder : {"in", "off"}) {
        dir.write(std::string(folder) + "/old.pdf", "%PDF");
        // 5405 seconds are 90 whole minutes. The 5 extra seconds put the age past the full minute,
        // and 55 more can pass before it would read 91.
        dir.age(std::string(folder) + "/old.pdf", 90 * 60 + 5);
    }
    const struct {
        const char* setting;
        bool problem;
    } cases[] = {{"60", true}, {"120", false}, {"0", false}, {"90", true}};
    // The file's age stays at 90 minutes while the limit changes: 60 is exceeded, 120 is not
    // reached, and 90 itself already raises the alarm.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        ExecSql(dir.root(),
                QString("UPDATE \"config\" SET \"WaitingAlarmMinutes\" = %1").arg(c.setting));
        const TServiceStatus status = collect();
        // Gives the text of the first such problem, or an empty text if the task has none, so
        // other kinds of problems do not disturb the comparison.
        const auto waiting = [&](int id) {
            for (const auto& problem : taskOf(status, id).problems)
                if (problem.kind == TaskProblemKind::WaitingTooLong)
                    return problem.text;
            return std::string();
        };
        EXPECT_EQ(waiting(active), c.problem
                                       ? "Oldest file waiting for 90 min, WaitingAlarmMinutes is " +
                                             std::string(c.setting)
                                       : "");
        EXPECT_EQ(waiting(inactive), "");
        // Lets go of the data module before the next round changes the setting; collect() then
        // opens a new one.
        dm.reset();
    }
}

// Quotes, backslashes, line ends and bytes that are no UTF-8 in a source
// folder, a failed job's file and a file of the source: both documents are
// valid, parse back, and give every name as Utf8Text spells it.
TEST_F(StatusReport, JsonAndPrometheusStayValidWhateverTheNames) {
    const std::string source = dir.mkdir("in \"q\" \\ \n \xc3\xbc");
    const int id = addTask(source, dir.mkdir("out"), dir.mkdir("backup"));
    // The FIFO gives the task one problem whose text holds the name, without adding to the files
    // that wait.
    const std::string fifo = source + "/\xff \"f\"\n.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string failedFile = "/out/M\xfcller \"x\"\n\\.pdf";
    // The file name goes in as a hex blob because its byte 0xfc is not valid UTF-8 and would not
    // survive a QString. The time is the current one, so that the job falls within the 24 hours
    // counted further down.
    ExecSql(dir.root(),
            QString("INSERT INTO Job (TaskID, Destination, State, Updated, LastError) "
                    "VALUES (%1, X'%2', 'failed', strftime('%s','now'), 'it \"broke\"')")
                .arg(id)
                .arg(Hex(failedFile)));
    const TServiceStatus status = collect();
    // One time is used for all documents, so the times in them can be compared exactly.
    const std::time_t now = std::time(nullptr);

    const QJsonObject json = ParseJson(StatusJson(status, now));
    EXPECT_EQ(json["status"].toString(), "ATTENTION");
    EXPECT_EQ(json["time"].toInteger(), now);
    EXPECT_TRUE(json["runners"].toArray().isEmpty());
    const QJsonObject task = json["tasks"].toArray().at(0).toObject();
    EXPECT_EQ(task["id"].toInt(), id);
    EXPECT_EQ(task["source"].toString().toStdString(), Utf8Text(source));
    EXPECT_TRUE(task["active"].toBool());
    EXPECT_EQ(task["waiting"].toInt(), 0);
    const QJsonObject failed = task["failed"].toArray().at(0).toObject();
    // After parsing, the line end is a line end again, while \xfc and the doubled backslash
    // remain: those come from Utf8Text, not from JSON.
    EXPECT_EQ(failed["file"].toString().toStdString(), "/out/M\\xfcller \"x\"\n\\\\.pdf");
    EXPECT_EQ(failed["error"].toString(), "it \"broke\"");
    ASSERT_EQ(task["problems"].toArray().size(), 1);
    const QJsonObject problem = task["problems"].toArray().at(0).toObject();
    EXPECT_EQ(problem["kind"].toString(), "unreadable_file");
    EXPECT_EQ(problem["text"].toString().toStdString(),
              "Not a regular file, never read: " + Utf8Text(source) + "/\\xff \"f\"\n.pdf (FIFO)");

    const std::string text = StatusPrometheus(status, now);
    EXPECT_TRUE(IsValidUtf8(text)) << text;
    const auto samples = ParsePrometheus(text);
    const std::string task_ = std::to_string(id);
    // The source is spelled by VisibleText here and by Utf8Text in the JSON, so its line end is a
    // backslash and an n in the label even after unescaping.
    EXPECT_EQ(
        ValueOf(samples, "scandor_task_info", {{"task", task_}, {"source", VisibleText(source)}}),
        "1")
        << text;
    // Up is 1 while ok is 0: the status could be read, and it reports a problem.
    EXPECT_EQ(ValueOf(samples, "scandor_status_ok"), "0");
    EXPECT_EQ(ValueOf(samples, "scandor_status_up"), "1");
    EXPECT_EQ(ValueOf(samples, "scandor_runners_active"), "0");
    EXPECT_EQ(ValueOf(samples, "scandor_task_ocr_jobs_failed_24h", {{"task", task_}}), "1");
    // Each kind has a sample even when its count is 0. ValueOf would return an empty text for a
    // missing one, which is not "0".
    for (const TaskProblemKind kind : AllTaskProblemKinds)
        EXPECT_EQ(ValueOf(samples, "scandor_task_problems",
                          {{"task", task_}, {"kind", TaskProblemKindName(kind)}}),
                  kind == TaskProblemKind::UnreadableFile ? "1" : "0");

    // A host name of any bytes is a label value like any other.
    TServiceStatus withRunner = status;
    withRunner.runners.push_back({"host \"a\"\n\xff", 42, now - 5, 5, false, {}});
    const auto runnerSamples = ParsePrometheus(StatusPrometheus(withRunner, now));
    // The byte 0xff becomes four visible characters in both documents, but the line end differs:
    // two characters in this label, a real line end in the JSON below.
    EXPECT_EQ(ValueOf(runnerSamples, "scandor_runner_last_pass_timestamp_seconds",
                      {{"host", "host \"a\"\\n\\xff"}, {"pid", "42"}}),
              std::to_string(now - 5));
    const QJsonObject runner =
        ParseJson(StatusJson(withRunner, now))["runners"].toArray().at(0).toObject();
    EXPECT_EQ(runner["host"].toString().toStdString(), "host \"a\"\n\\xff");
    EXPECT_EQ(runner["last_pass"].toInteger(), now - 5);

    // What a monitoring system gets when the database cannot be read.
    const QJsonObject failure = ParseJson(StatusJsonFailure("no \"db\" \xff", now));
    EXPECT_EQ(failure["status"].toString(), "ATTENTION");
    EXPECT_EQ(failure["error"].toString().toStdString(), "no \"db\" \\xff");
    // Up is 0 as well here, which tells an unreadable database from one that was read and shows a
    // problem.
    const auto down = ParsePrometheus(StatusPrometheusFailure(now));
    EXPECT_EQ(ValueOf(down, "scandor_status_up"), "0");
    EXPECT_EQ(ValueOf(down, "scandor_status_ok"), "0");
}

// The program itself, with a runner at work: OK until a task is added that
// the runner skips, then ATTENTION in each format, naming task and reason.
TEST(StatusProgram, TurnsToAttentionWhenTheRunnerSkipsATask) {
    Installation inst;
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput("Scandor Run", 30s)) << runner->output();
    // Runs the program once to its end and returns the exit code with the output. The code is 0
    // for OK and 1 for ATTENTION.
    const auto status = [&](std::vector<std::string> options) {
        ChildProcess run(inst.runner, options, {"LC_ALL=C", "TMPDIR=" + inst.tmp});
        const int code = run.wait(30s);
        return std::pair{code, run.output()};
    };
    // A runner that has just started may not be in the status yet, so the question is repeated
    // until the answer is OK. This also proves that the later ATTENTION comes from the added task.
    ASSERT_TRUE(WaitUntil([&] { return status({"--status"}).first == 0; }, 30s))
        << status({"--status"}).second << runner->output();

    const std::string missing = inst.dir.path("gone");
    inst.addTask(inst.in, missing, inst.backup);
    // Waits until the running runner has met the task itself, so the status is compared with what
    // the runner really says.
    ASSERT_TRUE(runner->waitForOutput("Destination Directory missing:" + missing, 30s))
        << runner->output();

    auto [code, text] = status({"--status"});
    EXPECT_EQ(code, 1) << text;
    // The installation comes with task 1, so the added one is task 2. Both have the same Source.
    EXPECT_NE(text.find("Task 2 " + inst.in + ": "), std::string::npos) << text;
    EXPECT_NE(text.find("  problem: Destination Directory missing:" + missing + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Status: ATTENTION"), std::string::npos) << text;

    // Assigns to the two names bound above, so each format's code and text replace the ones
    // before.
    std::tie(code, text) = status({"--status", "--json"});
    EXPECT_EQ(code, 1) << text;
    const QJsonObject json = ParseJson(text);
    EXPECT_EQ(json["status"].toString(), "ATTENTION");
    const QJsonArray tasks = json["tasks"].toArray();
    ASSERT_EQ(tasks.size(), 2) << text;
    EXPECT_TRUE(tasks.at(0).toObject()["problems"].toArray().isEmpty()) << text;
    const QJsonObject problem = tasks.at(1).toObject()["problems"].toArray().at(0).toObject();
    EXPECT_EQ(problem["kind"].toString(), "missing_folder");
    EXPECT_EQ(problem["text"].toString().toStdString(), "Destination Directory missing:" + missing);
    const QJsonObject active = json["runners"].toArray().at(0).toObject();
    // The process ID ties the entry to the runner started here, not just to some runner.
    EXPECT_EQ(active["pid"].toInteger(), runner->pid()) << text;
    EXPECT_FALSE(active["late"].toBool()) << text;

    std::tie(code, text) = status({"--status", "--prometheus"});
    EXPECT_EQ(code, 1) << text;
    const auto samples = ParsePrometheus(text);
    EXPECT_EQ(ValueOf(samples, "scandor_status_ok"), "0") << text;
    EXPECT_EQ(
        ValueOf(samples, "scandor_task_problems", {{"task", "2"}, {"kind", "missing_folder"}}), "1")
        << text;
    // The healthy task must stay at 0, so the problem is not counted for each task.
    EXPECT_EQ(
        ValueOf(samples, "scandor_task_problems", {{"task", "1"}, {"kind", "missing_folder"}}), "0")
        << text;
    EXPECT_EQ(ValueOf(samples, "scandor_runners_active"), "1") << text;
    // A runner that is asked to end must do so within the time and with code 0.
    runner->kill(SIGTERM);
    EXPECT_EQ(runner->wait(10s), 0);
}

// A database that cannot be read is named with the engine's reason in the
// document, not with the bare abort that follows it.
TEST(StatusProgram, TheDocumentNamesWhyTheDatabaseCannotBeRead) {
    Installation inst;
    // 8192 equal letters do not begin with the SQLite file header, so the engine refuses the file
    // with the reason looked for below.
    std::string garbage(8192, 'x');
    inst.dir.write("Data/scandor.db", garbage);
    ChildProcess run(inst.runner, {"--status", "--json"}, {"LC_ALL=C", "TMPDIR=" + inst.tmp});
    EXPECT_EQ(run.wait(30s), 1);
    // The reason goes to standard error as well, before the document.
    const std::string output = run.output();
    // Without a brace in the output find returns npos, and substr would throw. Taking the smaller
    // of that and the size gives an empty text, which then fails as JSON.
    const QJsonObject json = ParseJson(output.substr(std::min(output.find('{'), output.size())));
    EXPECT_EQ(json["status"].toString(), "ATTENTION");
    EXPECT_NE(json["error"].toString().toStdString().find("file is not a database"),
              std::string::npos)
        << run.output();
}

// Runners on several machines write their passes by their own clocks; one
// whose clock is an hour off is judged by the database's clock, the one
// clock they share. The runner is held still so that no pass comes between.
TEST(StatusProgram, JudgesARunnerLateByTheDatabasesClockNotItsOwn) {
    // Each case moves one of the two times and leaves the other, so the result shows which of them
    // the judgement uses.
    struct Case {
        const char* what;
        int lastPassShift; // the runner's clock against the database's
        int heartbeatShift;
        bool late;
    };
    const Case cases[] = {
        {"its clock an hour behind", -3600, 0, false},
        {"its clock an hour ahead", 3600, 0, false},
        {"no pass for an hour, by a clock an hour ahead", 0, -3600, true},
    };
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "PostgreSQL" : "SQLite");
        const auto inst =
            shared ? std::make_unique<Installation>(RunningPostgresServer().createDatabase())
                   : std::make_unique<Installation>();
        // Set before the start, so that the runner begins with this value.
        inst->sql("UPDATE \"config\" SET \"WaitForNextRun\" = 30");
        auto runner = inst->start();
        const auto lastPass = [&] {
            return QuerySql(inst->dir.root(), "SELECT max(\"LastPass\") FROM \"Runner\"")
                .toLongLong();
        };
        // The first pass must be recorded before the runner is stopped; until then there is no
        // time to shift.
        ASSERT_TRUE(WaitUntil([&] { return lastPass() > 0; }, 30s)) << runner->output();
        runner->kill(SIGSTOP);
        // Both times are read once, after the stop, and every case shifts from these values, so
        // the shifts do not add up from case to case.
        const long long pass = lastPass();
        const long long heartbeat =
            QuerySql(inst->dir.root(), "SELECT max(\"Heartbeat\") FROM \"Runner\"").toLongLong();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            inst->sql(QString("UPDATE \"Runner\" SET \"LastPass\" = %1, \"Heartbeat\" = %2")
                          .arg(pass + c.lastPassShift)
                          .arg(heartbeat + c.heartbeatShift));
            ChildProcess status(inst->runner, {"--status"}, {"LC_ALL=C", "TMPDIR=" + inst->tmp});
            const int code = status.wait(30s);
            const std::string text = status.output();
            // A late runner alone is enough for exit code 1, as nothing else is wrong in this
            // installation.
            EXPECT_EQ(code, c.late ? 1 : 0) << text;
            EXPECT_EQ(text.find(", late") != std::string::npos, c.late) << text;
            // The age shown must follow the heartbeat. An hour back reads 3600 to 3699 seconds,
            // which leaves 99 for the test itself; otherwise one or two digits are expected, so an
            // age of 3600 taken from LastPass would fail.
            EXPECT_TRUE(std::regex_search(
                text, std::regex(c.late ? R"(\(36[0-9]{2} s ago\))" : R"(\([0-9]{1,2} s ago\))")))
                << text;
        }
        // A stopped process does not act on SIGTERM until it continues, so it is woken first;
        // otherwise the wait below would run out.
        runner->kill(SIGCONT);
        runner->kill(SIGTERM);
        EXPECT_EQ(runner->wait(30s), 0);
    }
}
