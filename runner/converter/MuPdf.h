#pragma once
// The converter's wrapper of the MuPDF C library: the contexts, owners for the
// objects it hands out, and the way its errors become C++ exceptions.
//
// MuPDF reports errors with setjmp/longjmp (fz_try/fz_catch). Code that calls
// it keeps each fz_try block to a few plain C calls (MuTry), records failure
// in a flag and throws MuError only after the block has ended, so that neither
// a C++ exception nor an object with a destructor ever crosses a longjmp.
#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include <mupdf/fitz.h>

#include "BlockCache.h"

// An error that MuPDF reported, carrying MuPDF's own message.
class MuError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws MuError with the message of the error just caught on `ctx`.
[[noreturn]] void ThrowCaught(fz_context* ctx);

// Runs `calls`, a few plain MuPDF calls, in one fz_try block; no object with a
// destructor may live inside it. False when MuPDF raised an error; its message
// then waits on `ctx` for ThrowCaught.
template <class Calls> bool MuTry(fz_context* ctx, Calls&& calls) {
    bool failed = false;
    fz_try(ctx) {
        calls();
    }
    fz_catch(ctx) {
        failed = true;
    }
    return !failed;
}

// MuTry, throwing MuError with MuPDF's message.
template <class Calls> void MuCall(fz_context* ctx, Calls&& calls) {
    if (!MuTry(ctx, calls))
        ThrowCaught(ctx);
}

// Makes a MuPDF object with `make` and hands it to its owner at once.
template <class Owner, class Make> Owner MuNew(fz_context* ctx, Make&& make) {
    decltype(make()) object = nullptr;
    MuCall(ctx, [&] { object = make(); });
    return Owner(ctx, object);
}

// Runs a display list through `device` and closes the device, which may hold
// back output until then.
void RunDisplayList(fz_context* ctx, fz_display_list* list, fz_device* device, fz_matrix ctm,
                    fz_rect area, fz_cookie* cookie);

// Owner of one MuPDF object that needs its context to be dropped. The context
// must outlive the owner.
template <class T, void (*Drop)(fz_context*, T*)> class MuOwner {
  public:
    MuOwner() = default;
    MuOwner(fz_context* ctx, T* object) : ctx_(ctx), object_(object) {}
    MuOwner(MuOwner&& other) noexcept
        : ctx_(other.ctx_), object_(std::exchange(other.object_, nullptr)) {}
    MuOwner& operator=(MuOwner&& other) noexcept {
        if (this != &other) {
            reset();
            ctx_ = other.ctx_;
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    MuOwner(const MuOwner&) = delete;
    MuOwner& operator=(const MuOwner&) = delete;
    ~MuOwner() { reset(); }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() {
        if (object_)
            Drop(ctx_, object_); // drop functions of MuPDF never throw
        object_ = nullptr;
    }

  private:
    fz_context* ctx_ = nullptr;
    T* object_ = nullptr;
};

using MuDocument = MuOwner<fz_document, fz_drop_document>;
using MuPage = MuOwner<fz_page, fz_drop_page>;
using MuDisplayList = MuOwner<fz_display_list, fz_drop_display_list>;
using MuPixmap = MuOwner<fz_pixmap, fz_drop_pixmap>;
using MuImage = MuOwner<fz_image, fz_drop_image>;
using MuStextPage = MuOwner<fz_stext_page, fz_drop_stext_page>;
using MuDevice = MuOwner<fz_device, fz_drop_device>;

struct ContextDrop {
    void operator()(fz_context* ctx) const { fz_drop_context(ctx); }
};
using MuContextPtr = std::unique_ptr<fz_context, ContextDrop>;

// The base context of one conversion, with the locks that let cloned contexts
// run on other threads, and an allocator that refuses single allocations
// beyond what any sane page needs (a hostile PDF can declare an image of
// terabytes). Warnings are not printed: a service has no one to read them.
// Not copyable; must outlive every clone and every object made with them.
class MuContext {
  public:
    MuContext();
    ~MuContext();
    MuContext(const MuContext&) = delete;
    MuContext& operator=(const MuContext&) = delete;

    fz_context* get() const { return base_.get(); }
    // A context for another thread, sharing the store and the fonts.
    MuContextPtr clone() const;

    static constexpr size_t kMaxSingleAllocation = size_t(512) << 20;

  private:
    std::array<std::mutex, FZ_LOCK_MAX> locks_;
    BlockCache blocks_;
    MuContextPtr base_;
};
