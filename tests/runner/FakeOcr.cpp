// Stands in for the OCR program in tests: records its arguments
// (NUL-separated) and the moment it started in a new file of the folder
// named by SCANDOR_FAKE_OCR_DIR, and does nothing else.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <time.h>
#include <unistd.h>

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
    return 0;
}
