/*
 * Builds the whole line in memory first, so that it is handed over in a single fwrite.
 */
#include "runner/WriteLog.h"

#include "platform/LocaleText.h"
#include "shared/LogText.h"

void WriteLog(const LogSink& log, const std::string& message) {
    std::string line =
        platform::localTimestampNow() + ": " + EscapeControlCharacters(message) + " \n";
    std::fwrite(line.data(), 1, line.size(), log.stream());
    std::fflush(log.stream());
}
