#pragma once
// The kinds of failure that decide what happens to a document. main maps
// each kind to its exit status; nothing branches on message text.
#include <stdexcept>

namespace glyphon {

// The command line is wrong: an argument is missing, unknown or malformed.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An input file (Source TIFF, Info file) cannot be read or is damaged.
// Nothing is written, and the inputs stay where they are.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The PDF cannot be written to its destination.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The text engine failed (language data missing, engine error, time limit).
// The page, or the document, goes on without text.
struct RecognitionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace glyphon
