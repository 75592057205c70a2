#pragma once
// The converter's wrapper of libtiff: an owner of one open TIFF whose errors
// and warnings are collected per handle (libtiff's global handlers would mix
// up the messages of the render threads), and TIFF files kept in memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

#include "converter/ConverterError.h"
#include "platform/FileDescriptor.h"

// An error that libtiff reported, with libtiff's message.
class TiffError : public ConverterError {
  public:
    using ConverterError::ConverterError;
};

// The bytes of a TIFF file in memory. Bytes before `base()` may be dropped
// while the file is written: libtiff then writes there in vain (it rewrites
// only the header), which lets a caller take strips away as they are made.
class MemoryFile {
  public:
    const uint8_t* at(uint64_t offset) const { return bytes_.data() + (offset - base_); }
    uint64_t base() const { return base_; }
    uint64_t end() const { return base_ + bytes_.size(); }
    // Drops the bytes before `offset`.
    void dropBefore(uint64_t offset);
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    friend class Tiff;
    friend struct MemoryProcs;
    std::vector<uint8_t> bytes_;
    uint64_t base_ = 0;
    uint64_t position_ = 0;
};

class Tiff {
  public:
    // Opens the open file `file` (named `name` in messages); `mode` as
    // TIFFOpen's ("w", "w8", "r"). The handle takes the descriptor over and
    // closes it; on failure `file` keeps it. Throws TiffError.
    static Tiff OpenDescriptor(platform::FileDescriptor& file, const std::string& name,
                               const char* mode);
    // Opens `file` at its start; it must outlive the handle. Throws TiffError.
    static Tiff OpenMemory(MemoryFile& file, const char* mode);

    Tiff(Tiff&&) noexcept;
    Tiff& operator=(Tiff&&) noexcept;
    ~Tiff();

    TIFF* get() const { return tiff_.get(); }
    // True when libtiff has reported an error or a warning so far.
    bool troubled() const;
    // Throws TiffError with libtiff's last message, or `fallback` without one.
    [[noreturn]] void fail(const std::string& fallback) const;
    // Sets a tag; throws TiffError when libtiff refuses it.
    template <class... Values> void set(uint32_t tag, Values... values) {
        if (!TIFFSetField(get(), tag, values...))
            fail("cannot set TIFF tag " + std::to_string(tag));
    }
    // Writes what is pending and closes; throws TiffError when that fails.
    void close();

    struct Messages;

  private:
    struct Close {
        void operator()(TIFF* tiff) const { TIFFClose(tiff); }
    };
    Tiff(std::unique_ptr<Messages> messages, TIFF* tiff);

    std::unique_ptr<Messages> messages_;
    std::unique_ptr<TIFF, Close> tiff_;
};
