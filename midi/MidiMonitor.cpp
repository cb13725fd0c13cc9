/*
 * Copies messages into two fixed rings, one per direction, and merges them by time when drained.
 * Head and tail only count up and each is written by one side alone, which lets Push and Drain
 * work without a lock.
 */
#include "MidiMonitor.h"

#include <algorithm>

MidiMonitor::MidiMonitor() = default;
MidiMonitor::~MidiMonitor() = default;

void MidiMonitor::Enable(bool on) {
    // The rings are made once and outlive switching off, so a Record already past its check still
    // has them.
    if (on && !m_out) {
        m_out = std::make_unique<Ring>();
        m_in = std::make_unique<Ring>();
    }
    m_enabled.store(on, std::memory_order_release);
}

void MidiMonitor::Push(Ring& ring, const unsigned char* data, std::size_t length) {
    const std::size_t head = ring.head.load(std::memory_order_relaxed);
    // With 256 unread the new message is dropped and the old ones stay. The acquire makes sure a
    // slot is reused only after Drain has copied it.
    if (head - ring.tail.load(std::memory_order_acquire) >= kSlots) {
        ring.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Slot& slot = ring.entries[head % kSlots];
    slot.time = Clock::now();
    slot.length = length;
    std::copy_n(data, std::min(length, kKeptBytes), slot.bytes.begin());
    ring.head.store(head + 1, std::memory_order_release);
}

void MidiMonitor::Record(bool sent, const unsigned char* data, std::size_t length) {
    if (!Enabled() || data == nullptr || length == 0) return;
    Push(sent ? *m_out : *m_in, data, length);
}

std::size_t MidiMonitor::Drain(const std::function<void(const Message&)>& take) {
    if (!m_out) return 0;
    std::size_t dropped = 0;
    // Both rings in time order: whichever has the older message next.
    Ring* rings[2] = {m_out.get(), m_in.get()};
    std::size_t tails[2];
    std::size_t heads[2];
    for (int r = 0; r < 2; ++r) {
        tails[r] = rings[r]->tail.load(std::memory_order_relaxed);
        // Heads are read once, so messages arriving meanwhile wait for the next call and the loop
        // ends.
        heads[r] = rings[r]->head.load(std::memory_order_acquire);
        dropped += rings[r]->dropped.exchange(0, std::memory_order_relaxed);
    }
    for (;;) {
        int next = -1;
        for (int r = 0; r < 2; ++r) {
            if (tails[r] == heads[r]) continue;
            if (next < 0 || rings[r]->entries[tails[r] % kSlots].time < rings[next]->entries[tails[next] % kSlots].time)
                next = r;
        }
        if (next < 0) break;
        const Slot& slot = rings[next]->entries[tails[next] % kSlots];
        Message message;
        message.time = slot.time;
        message.sent = next == 0;
        message.length = slot.length;
        message.bytes.assign(slot.bytes.begin(), slot.bytes.begin() + static_cast<std::ptrdiff_t>(std::min(slot.length, kKeptBytes)));
        ++tails[next];
        // Frees the slot after the copy but before the callback, so a slow one does not hold it.
        rings[next]->tail.store(tails[next], std::memory_order_release);
        take(message);
    }
    return dropped;
}
