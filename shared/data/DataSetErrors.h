#pragma once
#include <stdexcept>
#include <string>

// An error of the database engine or of a data-set operation, carrying the
// text that the user sees.
class EDataSetError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The silent abort: raised after a message has already been given, passed
// over by the error handlers of both programs.
class EAbort : public std::runtime_error {
  public:
    EAbort() : std::runtime_error("Operation abgebrochen") {}
};

// A console write that failed.
class EInOutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
