// Stands in for the OCR program in tests: records its arguments
// (NUL-separated) and the moment it started in a new file of the folder
// named by SCANDOR_FAKE_OCR_DIR. Then, by SCANDOR_FAKE_OCR_MODE:
//   (unset)   writes a small file to the Dest= argument, if any, leaves the
//             proof of it beside the Info= file as Glyphon64 does, and ends 0
//   no-proof  writes Dest but leaves no proof (a program killed at its end)
//   bad-exit  writes Dest and its proof, then ends 3
//   silent    writes nothing and ends 0
//   fail      writes nothing and ends 1
//   fail-once fails the first time it is started in that folder, then as unset
//   hang      waits until it is killed
//   hang-once hangs the first time it is started in that folder, then as unset
//   hang-detached hangs, and so does a descendant that left its session (it
//             notes its process number in .detached-<pid> of that folder)
// SCANDOR_FAKE_OCR_DELAY_MS makes it wait so long first. Like Glyphon64 it
// notes beside the Info= file when it begins to work, at once or, with
// SCANDOR_FAKE_OCR_SLOT_AFTER_MS, after waiting so long for a page slot.
#include "shared/OcrProof.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

std::string argument(int argc, char** argv, const std::string& key) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(key, 0) == 0)
            return argv[i] + key.size();
    return {};
}

int writeDest(int argc, char** argv, bool proof) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("Dest=", 0) != 0)
            continue;
        std::string dest = a.substr(5);
        // Beside Dest, under a short name: Dest's own may be 255 bytes long. Twin
        // machines in process namespaces of their own share process numbers.
        const size_t slash = dest.rfind('/');
        std::string temp = (slash == std::string::npos ? std::string(".") : dest.substr(0, slash)) +
                           "/.fake-part-" + std::to_string(getpid()) + "-" +
                           std::to_string(std::random_device()());
        FILE* f = std::fopen(temp.c_str(), "wb");
        if (!f)
            return 1;
        // A full volume refuses the bytes at the latest when they are flushed.
        if (std::fputs("%PDF-1.4 searchable stand-in\n", f) < 0 || std::fclose(f) != 0) {
            std::remove(temp.c_str());
            return 1;
        }
        if (std::rename(temp.c_str(), dest.c_str()) != 0)
            return 1;
        const std::string info = argument(argc, argv, "Info=");
        if (proof && !info.empty() && !WriteOcrProof(info, dest))
            return 1;
        return 0;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("SCANDOR_FAKE_OCR_DIR");
    if (!dir)
        return 2;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    std::string path = std::string(dir) + "/" + std::to_string(ms) + "-" + std::to_string(getpid());
    std::string record;
    for (int i = 1; i < argc; ++i) {
        record += argv[i];
        record += '\0';
    }
    std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return 1;
    std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
    std::rename(temp.c_str(), path.c_str());

    if (const char* wait = std::getenv("SCANDOR_FAKE_OCR_SLOT_AFTER_MS"))
        ::usleep(static_cast<useconds_t>(std::atoi(wait)) * 1000);
    if (const std::string info = argument(argc, argv, "Info="); !info.empty())
        MarkOcrStarted(info);
    const std::string mode =
        std::getenv("SCANDOR_FAKE_OCR_MODE") ? std::getenv("SCANDOR_FAKE_OCR_MODE") : "";
    if (mode == "silent")
        return 0;
    if (mode == "fail")
        return 1;
    if (const char* delay = std::getenv("SCANDOR_FAKE_OCR_DELAY_MS"))
        ::usleep(static_cast<useconds_t>(std::atoi(delay)) * 1000);
    if (mode == "hang-once") {
        const std::string marker = std::string(dir) + "/.hung-once";
        if (!exists(marker)) {
            if (FILE* m = std::fopen(marker.c_str(), "wb"))
                std::fclose(m);
            for (;;)
                ::pause();
        }
    }
    if (mode == "hang-detached" && ::fork() == 0) {
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        const std::string note = std::string(dir) + "/.detached-" + std::to_string(::getpid());
        if (FILE* m = std::fopen(note.c_str(), "wb"))
            std::fclose(m);
        for (;;)
            ::pause();
    }
    if (mode == "hang" || mode == "hang-detached") {
        for (;;)
            ::pause();
    }
    if (mode == "fail-once") {
        const std::string marker = std::string(dir) + "/.failed-once";
        if (!exists(marker)) {
            if (FILE* m = std::fopen(marker.c_str(), "wb"))
                std::fclose(m);
            return 1;
        }
    }
    if (mode == "bad-exit")
        return writeDest(argc, argv, true) == 0 ? 3 : 1;
    return writeDest(argc, argv, mode != "no-proof");
}
