#include "runner/WriteLog.h"

#include "platform/LocaleText.h"

std::FILE* LogStream = stdout;

void WriteLog(const std::string& message) {
    std::string line = platform::localTimestampNow() + ": " + message + " \n";
    std::fwrite(line.data(), 1, line.size(), LogStream);
    std::fflush(LogStream);
}
