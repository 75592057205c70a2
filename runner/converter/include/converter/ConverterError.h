#pragma once
// The one error kind the converter raises: a message a user can act on, taken
// from the PDF or TIFF library where the library reports one.
#include <stdexcept>

class ConverterError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
