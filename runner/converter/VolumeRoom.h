#pragma once
// Keeps part of a volume free while the converter writes to it: the cache
// folder shares its volume with the OCR program, the logs and often the
// system, and one huge PDF must not fill it for all of them (the reserve of
// converter/VolumeReserve.h). The volume is asked again only after a
// few MiB have been written since the last look (and before any write that
// would not fit what was free then), so the check costs nothing that a page
// of rendering would notice. Thread-safe.
#include <cstdint>
#include <mutex>
#include <string>

class VolumeRoom {
  public:
    explicit VolumeRoom(std::string folder);

    // Throws ConverterError "Not enough room in <folder>: ..." when `bytes`
    // more would leave less than the reserve free; otherwise counts them as
    // written.
    void claim(uint64_t bytes);
    // Like claim, but always asks the volume: before a large write whose
    // size is known as a whole.
    void require(uint64_t bytes);

    // Bytes that may be written between two looks at the volume.
    static constexpr uint64_t kLookEvery = uint64_t(8) << 20;

  private:
    void look(uint64_t bytes);

    std::string folder_;
    std::mutex lock_;
    uint64_t allowance_ = 0; // bytes known to fit without a look
};
