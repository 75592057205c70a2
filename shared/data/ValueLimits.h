#pragma once
// The range each number of a task or of the settings may take. The window's
// fields and the shell's set-up commands both hold a value to these, so a
// task added on a server obeys the same rules as one typed in the window.
#include <optional>
#include <string_view>

struct ValueLimits {
    int min;
    int max;
};

// The limits of `column` in `table` ("Task" or "config"), or nothing for a
// column without a range.
std::optional<ValueLimits> LimitsOf(std::string_view table, std::string_view column);
