#pragma once
// The one error kind the converter raises: a message a user can act on, taken
// from the PDF or TIFF library where the library reports one. Its cause tells
// a document that can never be rendered from a moment that may pass.
#include <stdexcept>
#include <string>

class ConverterError : public std::runtime_error {
  public:
    enum class Cause {
        Document, // the PDF itself: damaged, encrypted, too many pages, a page over its time
        Room,     // the volume of the cache or the spill file is too full
        Memory,   // memory ran out (under a limit: the document asks for too much)
        System,   // a read or a write of our own files failed
        Stopped,  // the program is being stopped
    };
    explicit ConverterError(const std::string& message, Cause cause = Cause::Document)
        : std::runtime_error(message), cause_(cause) {}
    Cause cause() const { return cause_; }

  private:
    Cause cause_;
};
