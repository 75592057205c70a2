#pragma once
// The part of a volume that the service leaves free for everybody else (the
// OCR program, the logs, often the system): 5 % of the volume, at most 1 GiB.
// The converter keeps it while it writes; a copy checks it before it begins.
#include <cstdint>
#include <optional>
#include <string>

std::uint64_t VolumeReserve(std::uint64_t volumeSize);

// "Not enough room in <folder>: <free> MiB free, <reserve> MiB must stay free"
std::string NoRoomText(const std::string& folder, std::uint64_t available, std::uint64_t reserve);

// Why `bytes` more would not fit into the volume of `folder` beside its
// reserve; nothing when they fit, or when the volume cannot be examined (the
// writes then report their own error).
std::optional<std::string> NoRoomFor(const std::string& folder, std::uint64_t bytes);
