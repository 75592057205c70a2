#pragma once
// The machine's page slots: all OCR processes together recognise at most
// `count` pages at a time. A slot is an exclusive lock (flock) on the file
// <folder>/Glyphon64-slot-N.lock; the kernel releases it when its holder
// ends, also by a crash. A process that finds every slot taken sleeps until
// a slot file is closed (inotify on the folder) and then tries again: no
// polling, and whichever slot frees first is taken.
//
// Every processes of a machine must use the same folder and count.
// Thread-safe: each thread takes its own slot.
#include "platform/FileDescriptor.h"

#include <string>
#include <utility>

namespace glyphon {

class PageSlots {
  public:
    // Closing the slot file (not just unlocking it) gives the slot back:
    // that close is what wakes the waiters.
    class Slot {
      public:
        Slot() = default;
        explicit Slot(platform::FileDescriptor file) : file_(std::move(file)) {}
        bool held() const { return file_.valid(); }

      private:
        platform::FileDescriptor file_;
    };

    PageSlots(std::string folder, int count);

    // Blocks until a slot is free and returns it; the slot is given back
    // when the Slot is destroyed. When the folder cannot hold lock files the
    // slot is not held (held() false) and the page runs unlimited: the
    // document matters more than the limit.
    Slot acquire() const;

    std::string slotPath(int index) const;

  private:
    std::string folder_;
    int count_;
};

} // namespace glyphon
