#pragma once
// The two ways a call of ScandorSetup fails, told apart by type so that main
// decides the exit status in one place: a wrong call or value (2: nothing
// was changed, the admin corrects the line) and everything else, the
// database first (1: std::runtime_error and its kin).
#include <stdexcept>

class EBadInput : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
