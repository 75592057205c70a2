/*
 * Wraps a libtiff handle over a file descriptor or a MemoryFile and turns libtiff's failures into
 * TiffError. Each handle gets its own Messages, which the error and warning handlers fill during
 * libtiff calls and which fail(), troubled() and close() read afterwards. For memory files,
 * libtiff works through the callbacks in MemoryProcs, which share the file's position and can
 * discard its front while later offsets stay valid.
 */
#include "Tiff.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Lives on the heap because the handlers keep a raw pointer to it: moving a Tiff must not change
// its address. The flags are never cleared, so one error marks the handle for good.
struct Tiff::Messages {
    std::string last;
    bool error = false;
    bool warning = false;
};

namespace {

// Text beyond 511 characters is cut off.
std::string Format(const char* module, const char* fmt, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    return module && *module ? std::string(module) + ": " + text : std::string(text);
}

// Returning 1 tells libtiff the message is handled, so its global handler does not run as well.
int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* messages = static_cast<Tiff::Messages*>(user);
    messages->last = Format(module, fmt, ap);
    messages->error = true;
    return 1;
}

int OnWarning(TIFF*, void* user, const char*, const char*, va_list) {
    static_cast<Tiff::Messages*>(user)->warning = true;
    return 1;
}

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
using Options = std::unique_ptr<TIFFOpenOptions, OptionsFree>;

Options MakeOptions(Tiff::Messages* messages) {
    Options options(TIFFOpenOptionsAlloc());
    if (!options)
        throw TiffError("out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, messages);
    return options;
}

} // namespace

// Offsets keep counting from the start of the whole file. With base_ 100 and 50 bytes held, an
// offset of 120 drops 20 bytes and moves base_ to 120; an offset of 500 drops all 50 and stops at
// 150.
void MemoryFile::dropBefore(uint64_t offset) {
    if (offset <= base_)
        return;
    const uint64_t drop = std::min<uint64_t>(offset - base_, bytes_.size());
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(drop));
    base_ += drop;
}

namespace {

MemoryFile& File(thandle_t handle) {
    return *static_cast<MemoryFile*>(handle);
}

} // namespace

// libtiff's client procedures over a MemoryFile.
struct MemoryProcs {
    static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size);
    static tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size);
    static toff_t Seek(thandle_t handle, toff_t offset, int whence);
    static toff_t Size(thandle_t handle);
};

Tiff Tiff::OpenDescriptor(platform::FileDescriptor& file, const std::string& name,
                          const char* mode) {
    auto messages = std::make_unique<Messages>();
    Options options = MakeOptions(messages.get());
    // libtiff does not close the descriptor when the open fails.
    TIFF* tiff = TIFFFdOpenExt(file.get(), name.c_str(), mode, options.get());
    if (!tiff)
        throw TiffError(messages->error ? messages->last : "cannot open the TIFF file " + name);
    // The TIFF handle owns the descriptor from here on; released before the check above, it would
    // leak when the open fails.
    file.release();
    return Tiff(std::move(messages), tiff);
}

// The TIFF keeps the address of `file`, so `file` must outlive it and stay in place. Closing does
// nothing to the file, whose bytes remain for the caller, and refusing to map makes libtiff go
// through Read.
Tiff Tiff::OpenMemory(MemoryFile& file, const char* mode) {
    auto messages = std::make_unique<Messages>();
    Options options = MakeOptions(messages.get());
    file.position_ = 0;
    auto close = [](thandle_t) { return 0; };
    auto map = [](thandle_t, void**, toff_t*) { return 0; };
    auto unmap = [](thandle_t, void*, toff_t) {};
    TIFF* tiff =
        TIFFClientOpenExt("memory", mode, &file, MemoryProcs::Read, MemoryProcs::Write,
                          MemoryProcs::Seek, close, MemoryProcs::Size, map, unmap, options.get());
    if (!tiff)
        throw TiffError(messages->error ? messages->last : "cannot open a TIFF in memory");
    return Tiff(std::move(messages), tiff);
}

Tiff::Tiff(std::unique_ptr<Messages> messages, TIFF* tiff)
    : messages_(std::move(messages)), tiff_(tiff) {}
Tiff::Tiff(Tiff&&) noexcept = default;
Tiff& Tiff::operator=(Tiff&&) noexcept = default;
Tiff::~Tiff() = default;

bool Tiff::troubled() const {
    return messages_->error || messages_->warning;
}

void Tiff::fail(const std::string& fallback) const {
    throw TiffError(messages_->error ? messages_->last : fallback);
}

// Flushing first gives a result to test. Closing the handle returns none, so an error there shows
// only in the messages, which are therefore checked once more. An error recorded earlier also
// makes this throw, a warning does not.
void Tiff::close() {
    if (!TIFFFlush(tiff_.get()))
        fail("cannot write the TIFF file");
    tiff_.reset();
    if (messages_->error)
        fail("cannot write the TIFF file");
}

tmsize_t MemoryProcs::Read(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& file = File(handle);
    // Bytes already dropped, like those past the end, read as nothing; a read across the end comes
    // back short.
    if (size < 0 || file.position_ < file.base_ || file.position_ >= file.end())
        return 0;
    const uint64_t available = file.end() - file.position_;
    const uint64_t count = std::min<uint64_t>(available, static_cast<uint64_t>(size));
    std::memcpy(buffer, file.bytes_.data() + (file.position_ - file.base_), count);
    file.position_ += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t MemoryProcs::Write(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& file = File(handle);
    if (size < 0)
        return -1;
    const uint64_t count = static_cast<uint64_t>(size);
    // A write that starts in the dropped part is discarded, yet the position moves on and libtiff
    // is told it succeeded. Otherwise the buffer grows as needed: with base_ 100 and position 130,
    // 20 bytes land at index 30 and need a size of 50. A gap left by seeking past the end is
    // filled with zeros.
    if (file.position_ >= file.base_) {
        const uint64_t start = file.position_ - file.base_;
        if (start + count > file.bytes_.size())
            file.bytes_.resize(start + count);
        std::memcpy(file.bytes_.data() + start, buffer, count);
    }
    file.position_ += count;
    return size;
}

// The position is not checked against the bytes held; Read and Write deal with one outside them.
// toff_t is unsigned, so a negative offset arrives wrapped and the addition wraps it back.
toff_t MemoryProcs::Seek(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& file = File(handle);
    switch (whence) {
    case SEEK_SET:
        file.position_ = offset;
        break;
    case SEEK_CUR:
        file.position_ += offset;
        break;
    case SEEK_END:
        file.position_ = file.end() + offset;
        break;
    default:
        return static_cast<toff_t>(-1);
    }
    return file.position_;
}

toff_t MemoryProcs::Size(thandle_t handle) {
    return File(handle).end();
}
