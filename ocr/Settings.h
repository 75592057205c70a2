#pragma once
// The optional settings file Glyphon64.conf beside the program: one
// Key=value a line, '#' starts a comment line, keys without regard to
// letter case. A value that cannot be used keeps its default and is
// reported in `problems`, so that the log can name it.
#include <chrono>
#include <string>
#include <vector>

namespace glyphon {

struct Settings {
    std::string languages = "deu+eng";               // Languages=
    int pagesAtOnce = 1;                             // PagesAtOnce= (machine-wide)
    std::chrono::milliseconds pageTimeLimit{180000}; // PageTimeLimit= seconds, 0: none
    int jpegQuality = 75;                            // JpegQuality= 1..100
    std::string languageData = "/usr/share/tesseract-ocr/5/tessdata"; // LanguageData=
    std::string colorProfile = "/usr/share/color/icc/sRGB.icc";       // ColorProfile=
    bool turnUpright = true;                                          // TurnUpright=YES|NO
    float orientationConfidence = 5; // OrientationConfidence= 0..100
    bool deskew = true;              // Deskew=YES|NO
    // PageTrace=: a file to which every recognised page appends one line
    // "process page start end" (monotonic nanoseconds), for checking how
    // the machine's page slots are shared.
    std::string pageTrace;
    std::vector<std::string> problems;
};

// The names in a Languages= value ("deu+eng"), in order; empty ones left out.
std::vector<std::string> languageList(const std::string& languages);

// Defaults with `cores` pages at once.
Settings defaultSettings(int cores);
Settings parseSettings(const std::string& text, int cores);
// A missing file gives the defaults; an unreadable one too, with a problem.
Settings loadSettings(const std::string& path, int cores);

} // namespace glyphon
