#include "MidiTools.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

constexpr unsigned char kSysExStart = 0xF0;
constexpr unsigned char kNoteOn = 0x90;   // on channel 1; the low four bits pick the channel
constexpr unsigned char kNoteOff = 0x80;

unsigned char DataByte(int value) {
    return static_cast<unsigned char>(value & 0xFF);
}

unsigned char Status(unsigned char kind, int channel) {
    return static_cast<unsigned char>(kind | ((channel - 1) & 0x0F));
}

}  // namespace

MidiTools::MidiTools() = default;

MidiTools::MidiTools(std::unique_ptr<MidiOutDevice> out, std::unique_ptr<MidiInDevice> in, Reporter report, Pause pause)
    : m_hMidiOut(std::move(out)), m_hMidiIn(std::move(in)), m_report(std::move(report)), m_pause(std::move(pause)) {
    if (m_hMidiIn)
        m_hMidiIn->SetHandler([this](const unsigned char* data, std::size_t length) { MidiInProc(data, length); });
}

MidiTools::~MidiTools() {
    // Stop deliveries into this object before anything of it goes away; then
    // close the output before the input.
    if (m_hMidiIn) m_hMidiIn->SetHandler({});
    m_hMidiOut.reset();
    m_hMidiIn.reset();
}

void MidiTools::ReplaceDevices(std::unique_ptr<MidiOutDevice> out, std::unique_ptr<MidiInDevice> in) {
    if (m_hMidiIn) m_hMidiIn->SetHandler({});
    Disarm();
    std::swap(m_hMidiOut, out);
    std::swap(m_hMidiIn, in);
    if (m_hMidiIn)
        m_hMidiIn->SetHandler([this](const unsigned char* data, std::size_t length) { MidiInProc(data, length); });
    out.reset();
    in.reset();
}

bool MidiTools::IsOpen() const {
    return m_hMidiOut != nullptr && m_hMidiIn != nullptr;
}

void MidiTools::SetClock(Clock clock) {
    m_clock = std::move(clock);
}

std::chrono::steady_clock::time_point MidiTools::Now() const {
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void MidiTools::Sleep(std::chrono::milliseconds duration) const {
    if (m_pause)
        m_pause(duration);
    else
        std::this_thread::sleep_for(duration);
}

void MidiTools::Report(const std::string& text) const {
    if (m_report) m_report(text);
}

void MidiTools::Settle(int state) {
    for (;;) {
        int current = m_receiveState.load(std::memory_order_acquire);
        if (current == kEarlyWriting) {
            std::this_thread::yield();
            continue;
        }
        if (m_receiveState.compare_exchange_weak(current, state, std::memory_order_acq_rel)) return;
    }
}

MidiResult MidiTools::SendSysEx(const unsigned char* data, std::size_t length) {
    if (!IsOpen()) return MidiResult::Failed(MidiFault::NotOpen);
    // Looking at the input connects it again when the synth's port came
    // back: the answer to this message must find it connected.
    m_hMidiIn->State();
    // The answer to this message may come before the caller gets to
    // ReceiveSysEx (over JACK within one period): keep it from now on. This
    // also drops an answer that nobody took.
    Settle(kPrimed);
    MidiResult result = m_hMidiOut->Send(data, length);
    if (result.Ok()) {
        m_monitor.Record(true, data, length);
        return result;
    }
    Settle(kIdle);
    if (result.fault == MidiFault::Refused)
        Report(result.detail.empty() ? std::string("Problem sending the sound...") : result.detail);
    else
        Report(DescribeFault(result.fault));
    return result;
}

MidiFault MidiTools::InputState() const {
    return m_hMidiIn ? m_hMidiIn->State() : MidiFault::NotOpen;
}

std::size_t MidiTools::ReceiveSysEx(unsigned char* buffer, std::size_t capacity, std::chrono::milliseconds poll) {
    if (!m_hMidiIn || buffer == nullptr || capacity == 0) return 0;

    m_receiveBuffer = buffer;
    m_receiveCapacity = capacity;
    m_receivedLength = 0;
    for (;;) {
        int state = m_receiveState.load(std::memory_order_acquire);
        if (state == kEarlyWriting) {
            std::this_thread::yield();
            continue;
        }
        if (state == kEarlyDone) {
            const std::size_t n = std::min(m_earlyLength, capacity);
            std::memcpy(buffer, m_early.data(), n);
            Disarm();
            return n;
        }
        // A port whose device or MIDI system is gone cannot start listening:
        // give up at once instead of waiting out the bound.
        const int next = m_hMidiIn->State() == MidiFault::None ? kArmed : kIdle;
        if (!m_receiveState.compare_exchange_weak(state, next, std::memory_order_acq_rel)) continue;
        if (next == kIdle) {
            Disarm();
            return 0;
        }
        break;
    }

    std::chrono::milliseconds waited{0};
    while (m_receiveState.load(std::memory_order_acquire) != kDone && waited < kReceiveTimeout) {
        Sleep(poll);
        waited += poll;
        if (m_hMidiIn->State() != MidiFault::None) break;
    }

    // Disarm. If the callback has claimed the buffer meanwhile, let it finish:
    // the message is arriving and the buffer must not be handed back half
    // written.
    int expected = kArmed;
    if (!m_receiveState.compare_exchange_strong(expected, kIdle, std::memory_order_acq_rel)) {
        while (m_receiveState.load(std::memory_order_acquire) != kDone) std::this_thread::yield();
    }
    const bool arrived = m_receiveState.load(std::memory_order_acquire) == kDone;
    const std::size_t length = arrived ? m_receivedLength : 0;
    Disarm();
    return length;
}

void MidiTools::Disarm() {
    m_receiveState.store(kIdle, std::memory_order_release);
    m_receiveBuffer = nullptr;
    m_receiveCapacity = 0;
}

void MidiTools::MidiInProc(const unsigned char* data, std::size_t length) {
    m_monitor.Record(false, data, length);
    // Only SysEx ends a receive; notes, clock and sensing pass by.
    if (data == nullptr || length == 0 || data[0] != kSysExStart) return;
    int expected = kArmed;
    if (m_receiveState.compare_exchange_strong(expected, kWriting, std::memory_order_acq_rel)) {
        // A message longer than the buffer fills it; the rest is dropped.
        const std::size_t n = std::min(length, m_receiveCapacity);
        std::memcpy(m_receiveBuffer, data, n);
        m_receivedLength = n;
        m_receiveState.store(kDone, std::memory_order_release);
        return;
    }
    expected = kPrimed;
    if (m_receiveState.compare_exchange_strong(expected, kEarlyWriting, std::memory_order_acq_rel)) {
        const std::size_t n = std::min(length, m_early.size());
        std::memcpy(m_early.data(), data, n);
        m_earlyLength = n;
        m_receiveState.store(kEarlyDone, std::memory_order_release);
    }
}

MidiResult MidiTools::SendNoteOn(int velocity, int note, int channel) {
    if (!m_hMidiOut) return MidiResult::Failed(MidiFault::NotOpen);
    const unsigned char msg[3] = {Status(kNoteOn, channel), DataByte(note), DataByte(velocity)};
    return SendShort(msg);
}

MidiResult MidiTools::SendNoteOff(int note, int channel) {
    if (!m_hMidiOut) return MidiResult::Failed(MidiFault::NotOpen);
    const unsigned char msg[3] = {Status(kNoteOff, channel), DataByte(note), 0};
    return SendShort(msg);
}

MidiResult MidiTools::SendShort(const unsigned char (&msg)[3]) {
    MidiResult result = m_hMidiOut->Send(msg, sizeof msg);
    if (result.Ok()) m_monitor.Record(true, msg, sizeof msg);
    return result;
}
