// libFuzzer target for the waveIn*/waveOut* calls (platform/wave/wave.h).
//
// Each input is a program: its bytes choose a sequence of wave calls and their
// arguments, on a fresh ScriptedSoundSystem (never the real server), with a
// small pool of headers (wrong header sizes, null data, zero and odd lengths,
// headers shared between handles, prepared twice or never), closed, foreign
// and made-up handles, null pointers, error texts of any code into buffers of
// 0..300 bytes, and scripted capture and playback deliveries. Notifications go
// to this thread (drained here), to a pump thread of the kernel, or nowhere.
//
// Checked after every call: results are codes of wave.h; calls on handles
// that are not open give MMSYSERR_INVALHANDLE; a header that the caller owns
// (never queued, or returned) is not touched, its data poisoned on return
// and compared after each call; every returned header was queued on the
// handle that returns it; reset and close return every queued header. At the
// end of an input every handle is closed, the pump thread ends within a
// bounded wait and no thread record is left behind. Memory errors and leaks
// are AddressSanitizer's to report.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "fuzz_input.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_inspection.h"
#include "platform/wave/scripted_sound_system.h"
#include "platform/wave/wave.h"

namespace {

using fuzz::FuzzInput;
using fuzz::Trace;

constexpr UINT kDrained = WM_USER + 0x3F1;  // marks the end of a drain of this thread's queue
constexpr unsigned char kPoison = 0xA5;
constexpr std::size_t kSlots = 6;

bool IsWaveResult(MMRESULT r) { return r <= MMSYSERR_INVALPARAM || (r >= WAVERR_BADFORMAT && r <= WAVERR_UNPREPARED); }

DWORD Flags(WAVEHDR* header) { return std::atomic_ref<DWORD>(header->dwFlags).load(std::memory_order_acquire); }

// A header of the pool with its data buffer, allocated to the exact length so
// that AddressSanitizer sees any access beyond it.
struct Slot {
  std::unique_ptr<WAVEHDR> header;
  std::unique_ptr<char[]> data;
  const void* queuedOn = nullptr;  // the handle it is queued on, or null: the caller's
  bool capture = false;            // queued for capture (else playback)
  WAVEHDR snapshot{};              // the caller's header as last left
  std::vector<char> dataSnapshot;
};

// Messages taken by the pump thread; read by the fuzzer after the thread ended.
struct Pump {
  std::vector<MSG> messages;
};

DWORD PumpRoutine(LPVOID parameter) {
  auto* pump = static_cast<Pump*>(parameter);
  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) pump->messages.push_back(message);
  return 0;
}

class WaveProgram {
 public:
  explicit WaveProgram(FuzzInput& in) : in_(in), sound_(std::make_shared<platform::ScriptedSoundSystem>()) {
    platform::UseSoundSystem(sound_);
    self_ = GetCurrentThreadId();
    threadsBefore_ = platform::LiveThreadRecords();
    pumpThread_ = CreateThread(nullptr, 0, PumpRoutine, &pump_, 0, &pumpId_);
    FUZZ_CHECK(pumpThread_ != nullptr, "the pump thread starts");
    for (Slot& slot : slots_) Reshape(slot, 64, true);
  }

  void Run() {
    while (!in_.empty()) Step();
    Finish();
  }

 private:
  // --- choices -------------------------------------------------------------
  HWAVEIN PickIn() { return static_cast<HWAVEIN>(PickHandle(openIn_)); }
  HWAVEOUT PickOut() { return static_cast<HWAVEOUT>(PickHandle(openOut_)); }
  void* PickHandle(const std::vector<void*>& open) {
    switch (in_.Below(6)) {
      case 0:
      case 1:
        if (!open.empty()) return open[in_.Below(static_cast<unsigned>(open.size()))];
        return nullptr;
      case 2:
        if (!closed_.empty()) return closed_[in_.Below(static_cast<unsigned>(closed_.size()))];
        return nullptr;
      case 3: return reinterpret_cast<void*>(static_cast<std::uintptr_t>(in_.U32()));
      case 4: return reinterpret_cast<void*>(static_cast<std::uintptr_t>(in_.U64()));
      default:
        // A handle of the other kind, or any handle ever seen.
        if (!everOpen_.empty()) {
          auto it = everOpen_.begin();
          std::advance(it, in_.Below(static_cast<unsigned>(everOpen_.size())));
          return const_cast<void*>(*it);
        }
        return nullptr;
    }
  }
  // Index of a slot, or kSlots for a null header.
  std::size_t PickSlot() { return in_.Below(kSlots + 1); }
  UINT PickHeaderSize() {
    switch (in_.Below(8)) {
      case 0: return 0;
      case 1: return sizeof(WAVEHDR) - 1;
      case 2: return sizeof(WAVEHDR) + 1;
      case 3: return in_.U32();
      default: return sizeof(WAVEHDR);
    }
  }
  MMRESULT PickCode() {
    static constexpr std::array<MMRESULT, 8> codes = {MMSYSERR_ERROR,   MMSYSERR_NODRIVER,  MMSYSERR_ALLOCATED,
                                                      MMSYSERR_NOMEM,   MMSYSERR_BADDEVICEID, WAVERR_BADFORMAT,
                                                      MMSYSERR_NOTENABLED, MMSYSERR_NOTSUPPORTED};
    return codes[in_.Below(codes.size())];
  }

  // --- the pool --------------------------------------------------------------
  void Reshape(Slot& slot, DWORD length, bool withData) {
    FUZZ_CHECK(slot.queuedOn == nullptr, "only the caller's headers are reshaped");
    slot.header = std::make_unique<WAVEHDR>();
    slot.data = withData ? std::make_unique<char[]>(length) : nullptr;
    slot.header->lpData = slot.data.get();
    slot.header->dwBufferLength = length;
    slot.header->dwUser = 0x5EED0000u + length;
    slot.header->dwLoops = 0xC0FFEEu;
    slot.header->reserved = 0xFACADEu;
    if (slot.data) std::memset(slot.data.get(), kPoison, length);
    Snap(slot);
  }
  void Snap(Slot& slot) {
    slot.snapshot = *slot.header;
    slot.dataSnapshot.assign(slot.data.get(), slot.data.get() + (slot.data ? slot.header->dwBufferLength : 0));
  }
  WAVEHDR* HeaderOf(std::size_t index) { return index < kSlots ? slots_[index].header.get() : nullptr; }

  // --- one call ----------------------------------------------------------------
  void Step() {
    passed_ = kSlots;
    const unsigned op = in_.Below(20);
    Trace("op %u", op);
    switch (op) {
      case 0: OpenIn(); break;
      case 1: OpenOut(); break;
      case 2: case 3: HeaderCall(0); break;   // prepare
      case 4: HeaderCall(1); break;           // unprepare
      case 5: case 6: HeaderCall(2); break;   // add buffer / write
      case 7: HandleCall(0); break;           // start
      case 8: HandleCall(1); break;           // stop
      case 9: HandleCall(2); break;           // reset
      case 10: HandleCall(3); break;          // close
      case 11: case 12: DeliverCapture(); break;
      case 13: sound_->DeliverPlayback(in_.U16() % 4096); break;
      case 14: sound_->AdvanceFrames(in_.U16() % 4096); break;
      case 15: ErrorText(); break;
      case 16: ReshapeSlot(); break;
      case 17: ScribbleFlags(); break;
      case 18: ArmFailure(); break;
      default: DrainOwnQueue(); break;
    }
    CheckReturns();
    CheckCallerHeaders();
  }

  DWORD PickCallback(DWORD* flags) {
    switch (in_.Below(6)) {
      case 0: *flags = CALLBACK_NULL; return 0;
      case 1: *flags = CALLBACK_THREAD; return self_;
      case 2: *flags = CALLBACK_THREAD; return pumpId_;
      case 3: *flags = CALLBACK_THREAD; return in_.U32();
      case 4: *flags = in_.U32(); return pumpId_;
      default: *flags = CALLBACK_THREAD; return 0;
    }
  }
  WAVEFORMATEX PickFormat(bool* good) {
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    *good = true;
    switch (in_.Below(5)) {
      case 0: format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0}; break;
      case 1:
        format.wFormatTag = in_.U16();
        format.nChannels = in_.U16();
        format.nSamplesPerSec = in_.U32();
        format.nAvgBytesPerSec = in_.U32();
        format.nBlockAlign = in_.U16();
        format.wBitsPerSample = in_.U16();
        format.cbSize = in_.U16();
        *good = format.wFormatTag == WAVE_FORMAT_PCM && format.wBitsPerSample == 16 &&
                (format.nChannels == 1 || format.nChannels == 2) && format.nBlockAlign == format.nChannels * 2 &&
                format.nSamplesPerSec >= 8000 && format.nSamplesPerSec <= 192000 &&
                format.nAvgBytesPerSec == format.nSamplesPerSec * format.nBlockAlign;
        break;
      default: break;
    }
    return format;
  }
  UINT PickDevice() {
    switch (in_.Below(4)) {
      case 0: return 0;
      case 1: return in_.U32();
      default: return WAVE_MAPPER;
    }
  }

  template <typename Handle, typename OpenCall>
  void Open(OpenCall open, std::vector<void*>& list, bool capture) {
    bool goodFormat = true;
    const WAVEFORMATEX format = PickFormat(&goodFormat);
    const UINT device = PickDevice();
    DWORD flags = 0;
    const DWORD callback = PickCallback(&flags);
    const bool nullHandle = in_.Below(8) == 0;
    const bool nullFormat = in_.Below(8) == 0;
    const auto untouched = reinterpret_cast<Handle>(std::uintptr_t{0xBADC0DE});
    Handle handle = untouched;
    Trace("open %s device %u flags %x callback %u nullHandle %d nullFormat %d good %d", capture ? "in" : "out", device,
          flags, callback, nullHandle, nullFormat, goodFormat);
    const MMRESULT r = open(nullHandle ? nullptr : &handle, device, nullFormat ? nullptr : &format, callback, 0, flags);
    FUZZ_CHECK(IsWaveResult(r), "open gives a wave result");
    const bool goodCall = !nullHandle && !nullFormat && goodFormat && (device == 0 || device == WAVE_MAPPER) &&
                          (flags == CALLBACK_NULL || flags == CALLBACK_THREAD);
    if (r != MMSYSERR_NOERROR) FUZZ_CHECK(handle == untouched, "a refused open leaves *handle");
    if (!goodCall) {
      FUZZ_CHECK(r == MMSYSERR_INVALPARAM || r == MMSYSERR_BADDEVICEID || r == MMSYSERR_INVALFLAG ||
                     r == WAVERR_BADFORMAT, "a bad open is refused for its arguments");
      return;
    }
    if (armedOpen_[capture]) {
      // The sound system refused as it was told; the text is its reason.
      armedOpen_[capture] = false;
      FUZZ_CHECK(r == armedCode_[capture], "the sound system's refusal is the result");
      char text[MAXERRORLENGTH];
      const MMRESULT t = capture ? waveInGetErrorTextA(r, text, sizeof text) : waveOutGetErrorTextA(r, text, sizeof text);
      FUZZ_CHECK(t == MMSYSERR_NOERROR && std::strcmp(text, kReason) == 0, "a refusal's text is the sound system's reason");
      return;
    }
    if (r != MMSYSERR_NOERROR) {
      FUZZ_CHECK(r == MMSYSERR_ALLOCATED, "the scripted stream of that side is already open");
      return;
    }
    void* value = reinterpret_cast<void*>(handle);
    std::set<const void*>& ever = capture ? everIn_ : everOut_;
    FUZZ_CHECK(value != nullptr && ever.count(value) == 0, "a new handle, never handed out before");
    list.push_back(value);
    ever.insert(value);
    everOpen_.insert(value);
  }
  void OpenIn() { Open<HWAVEIN>(waveInOpen, openIn_, true); }
  void OpenOut() { Open<HWAVEOUT>(waveOutOpen, openOut_, false); }

  static bool Contains(const std::vector<void*>& list, const void* value) {
    return std::find(list.begin(), list.end(), value) != list.end();
  }

  // Capture needs a buffer to fill; playback takes an empty header, not a null buffer with a length.
  static bool BadData(const WAVEHDR* header, bool capture) {
    return capture ? header->lpData == nullptr || header->dwBufferLength == 0
                   : header->lpData == nullptr && header->dwBufferLength != 0;
  }

  // call: 0 prepare, 1 unprepare, 2 add buffer (capture) / write (playback).
  void HeaderCall(int call) {
    const bool capture = in_.Bit();
    void* handle = capture ? static_cast<void*>(PickIn()) : static_cast<void*>(PickOut());
    const std::size_t index = PickSlot();
    const UINT size = PickHeaderSize();
    WAVEHDR* header = HeaderOf(index);
    passed_ = index;
    const bool open = Contains(capture ? openIn_ : openOut_, handle);
    const bool queued = header && slots_[index].queuedOn != nullptr;
    const DWORD flagsBefore = header ? Flags(header) : 0;
    const WAVEHDR before = header ? *header : WAVEHDR{};
    Trace("header call %d %s handle %p slot %zu size %u queued %d flags %x", call, capture ? "in" : "out", handle, index,
          size, queued, flagsBefore);
    MMRESULT r;
    auto in = static_cast<HWAVEIN>(handle);
    auto out = static_cast<HWAVEOUT>(handle);
    if (call == 0) r = capture ? waveInPrepareHeader(in, header, size) : waveOutPrepareHeader(out, header, size);
    else if (call == 1) r = capture ? waveInUnprepareHeader(in, header, size) : waveOutUnprepareHeader(out, header, size);
    else r = capture ? waveInAddBuffer(in, header, size) : waveOutWrite(out, header, size);
    FUZZ_CHECK(IsWaveResult(r), "a header call gives a wave result");
    if (!open) {
      FUZZ_CHECK(r == MMSYSERR_INVALHANDLE, "a handle that is not open is refused");
    } else if (header == nullptr || size != sizeof(WAVEHDR)) {
      FUZZ_CHECK(r == MMSYSERR_INVALPARAM, "a null header or a wrong size is refused");
    } else if (queued) {
      // Data that this side cannot take may be refused first.
      FUZZ_CHECK(r == WAVERR_STILLPLAYING || (call == 2 && BadData(header, capture) && r == MMSYSERR_INVALPARAM),
                 "a queued header is refused");
    } else if (call == 0) {
      FUZZ_CHECK(r == MMSYSERR_NOERROR && (Flags(header) & WHDR_PREPARED), "prepare, also twice");
    } else if (call == 1) {
      FUZZ_CHECK(r == MMSYSERR_NOERROR && !(Flags(header) & WHDR_PREPARED), "unprepare, also unprepared");
    } else if (!(flagsBefore & WHDR_PREPARED)) {
      FUZZ_CHECK(r == WAVERR_UNPREPARED, "an unprepared header is refused");
    } else {
      FUZZ_CHECK(r == (BadData(header, capture) ? MMSYSERR_INVALPARAM : MMSYSERR_NOERROR),
                 "add or write of a prepared header");
    }
    if (r != MMSYSERR_NOERROR) {
      FUZZ_CHECK(!header || std::memcmp(header, &before, sizeof before) == 0, "a refused call leaves the header");
    }
    if (call == 2 && r == MMSYSERR_NOERROR) {
      Slot& slot = slots_[index];
      slot.queuedOn = handle;
      slot.capture = capture;
      FUZZ_CHECK((Flags(header) & (WHDR_INQUEUE | WHDR_DONE)) == WHDR_INQUEUE,
                 "a queued header is in the queue and not done");
    }
  }

  // call: 0 start, 1 stop, 2 reset, 3 close. Start and stop are capture only.
  void HandleCall(int call) {
    const bool capture = call < 2 || in_.Bit();
    void* handle = capture ? static_cast<void*>(PickIn()) : static_cast<void*>(PickOut());
    std::vector<void*>& list = capture ? openIn_ : openOut_;
    const bool open = Contains(list, handle);
    auto in = static_cast<HWAVEIN>(handle);
    auto out = static_cast<HWAVEOUT>(handle);
    Trace("handle call %d %s handle %p open %d", call, capture ? "in" : "out", handle, open);
    MMRESULT r;
    switch (call) {
      case 0: r = waveInStart(in); break;
      case 1: r = waveInStop(in); break;
      case 2: r = capture ? waveInReset(in) : waveOutReset(out); break;
      default: r = capture ? waveInClose(in) : waveOutClose(out); break;
    }
    FUZZ_CHECK(IsWaveResult(r), "a handle call gives a wave result");
    if (!open) {
      FUZZ_CHECK(r == MMSYSERR_INVALHANDLE, "a handle that is not open is refused");
      return;
    }
    if (call >= 2) FUZZ_CHECK(r == MMSYSERR_NOERROR, "reset and close of an open handle succeed");
    if (call == 3) {
      list.erase(std::find(list.begin(), list.end(), handle));
      closed_.push_back(handle);
    }
    if (call >= 2) {
      CheckReturns();
      for (const Slot& slot : slots_) FUZZ_CHECK(slot.queuedOn != handle, "reset and close return every queued header");
    }
  }

  void DeliverCapture() {
    std::vector<std::int16_t> samples(sound_->PendingCapture() < 65536 ? in_.U16() % 2048 : 0);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 31 + 7);
    sound_->PushCapture(samples);
    sound_->DeliverCapture(in_.Bit() ? platform::ScriptedSoundSystem::kAll : in_.U16() % 4096);
  }

  void ErrorText() {
    const bool capture = in_.Bit();
    const MMRESULT code = in_.Bit() ? in_.U32() : in_.Below(40);
    const UINT size = in_.U16() % 301;
    const bool nullText = in_.Below(8) == 0;
    std::unique_ptr<char[]> text = size > 0 ? std::make_unique<char[]>(size) : nullptr;
    if (text) std::memset(text.get(), kPoison, size);
    char* buffer = nullText ? nullptr : text.get();
    const MMRESULT r = capture ? waveInGetErrorTextA(code, buffer, size) : waveOutGetErrorTextA(code, buffer, size);
    FUZZ_CHECK(r == MMSYSERR_NOERROR || r == MMSYSERR_BADERRNUM || r == MMSYSERR_INVALPARAM, "an error-text result");
    if (buffer == nullptr || size == 0) {
      FUZZ_CHECK(r == MMSYSERR_INVALPARAM, "no buffer for the text is refused");
      return;
    }
    FUZZ_CHECK(std::memchr(buffer, '\0', size) != nullptr, "the text ends within its buffer");
    if (r == MMSYSERR_NOERROR) FUZZ_CHECK(size == 1 || buffer[0] != '\0', "a known code has a text");
  }

  void ReshapeSlot() {
    Slot& slot = slots_[in_.Below(kSlots)];
    if (slot.queuedOn != nullptr) return;
    static constexpr std::array<DWORD, 10> lengths = {0, 1, 2, 3, 4, 7, 64, 100, 256, 4096};
    const DWORD length = lengths[in_.Below(lengths.size())];
    const bool withData = in_.Below(6) != 0;
    const bool keepFlags = in_.Bit();
    const DWORD flags = Flags(slot.header.get());
    Reshape(slot, withData || length == 0 ? length : in_.U32(), withData);
    if (keepFlags) {
      slot.header->dwFlags = flags;
      Snap(slot);
    }
  }

  void ScribbleFlags() {
    Slot& slot = slots_[in_.Below(kSlots)];
    if (slot.queuedOn != nullptr) return;
    // The caller may write its own header's flags; only WHDR_INQUEUE stays the layer's.
    slot.header->dwFlags = in_.U32() & ~WHDR_INQUEUE;
    Snap(slot);
  }

  void ArmFailure() {
    const MMRESULT code = PickCode();
    switch (in_.Below(4)) {
      case 0: sound_->FailNextCaptureOpen(code, kReason); armedOpen_[1] = true; armedCode_[1] = code; break;
      case 1: sound_->FailNextPlaybackOpen(code, kReason); armedOpen_[0] = true; armedCode_[0] = code; break;
      case 2: sound_->FailNextCaptureStart(code, kReason); break;
      default: sound_->FailNextCaptureStop(code, kReason); break;
    }
  }

  // Posts a mark to this thread and takes messages up to it: GetMessageA
  // never waits here, since the mark is queued.
  void DrainOwnQueue() {
    PostThreadMessageA(self_, kDrained, 0, 0);
    MSG message{};
    for (;;) {
      FUZZ_CHECK(GetMessageA(&message, nullptr, 0, 0) > 0, "the own queue gives its messages");
      if (message.message == kDrained) return;
      CheckNotification(message);
    }
  }

  void CheckNotification(const MSG& message) {
    FUZZ_CHECK(message.hwnd == nullptr, "notifications are thread messages");
    const UINT m = message.message;
    FUZZ_CHECK(m >= MM_WOM_OPEN && m <= MM_WIM_DATA, "only wave notifications arrive");
    FUZZ_CHECK(everOpen_.count(reinterpret_cast<const void*>(message.wParam)) == 1, "from a handle that was open");
    const bool withHeader = m == MM_WIM_DATA || m == MM_WOM_DONE;
    FUZZ_CHECK(withHeader == (message.lParam != 0), "a header exactly with DATA and DONE");
  }

  // Every header the layer returned since the last look was queued on the
  // handle that returned it; it is the caller's again and its data is poisoned.
  void CheckReturns() {
    const auto returns = sound_->Returns();
    sound_->ClearReturns();
    for (const auto& back : returns) {
      auto it = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.header.get() == back.header; });
      FUZZ_CHECK(it != slots_.end() && it->queuedOn == back.handle, "a returned header was queued on its handle");
      FUZZ_CHECK((back.message == MM_WIM_DATA) == it->capture, "the notification of its side");
      FUZZ_CHECK(back.bytes <= it->header->dwBufferLength, "no more bytes than the buffer holds");
      const DWORD flags = Flags(it->header.get());
      FUZZ_CHECK((flags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED)) == (WHDR_DONE | WHDR_PREPARED),
                 "a returned header is done, prepared and out of the queue");
      it->queuedOn = nullptr;
      if (it->data) std::memset(it->data.get(), kPoison, it->header->dwBufferLength);
      Snap(*it);
    }
    for (Slot& slot : slots_) {
      FUZZ_CHECK(((Flags(slot.header.get()) & WHDR_INQUEUE) != 0) == (slot.queuedOn != nullptr),
                 "WHDR_INQUEUE exactly while queued");
    }
  }

  void CheckCallerHeaders() {
    for (std::size_t i = 0; i < kSlots; ++i) {
      Slot& slot = slots_[i];
      if (slot.queuedOn != nullptr) continue;
      if (i == passed_) {
        Snap(slot);
        continue;
      }
      FUZZ_CHECK(std::memcmp(&slot.snapshot, slot.header.get(), sizeof(WAVEHDR)) == 0,
                 "a header the caller owns is not touched");
      FUZZ_CHECK(!slot.data || std::memcmp(slot.dataSnapshot.data(), slot.data.get(), slot.dataSnapshot.size()) == 0,
                 "the data of a header the caller owns is not touched");
    }
  }

  void Finish() {
    while (!openIn_.empty()) {
      FUZZ_CHECK(waveInClose(static_cast<HWAVEIN>(openIn_.back())) == MMSYSERR_NOERROR, "close at the end");
      openIn_.pop_back();
    }
    while (!openOut_.empty()) {
      FUZZ_CHECK(waveOutClose(static_cast<HWAVEOUT>(openOut_.back())) == MMSYSERR_NOERROR, "close at the end");
      openOut_.pop_back();
    }
    CheckReturns();
    for (const Slot& slot : slots_) FUZZ_CHECK(slot.queuedOn == nullptr, "closing returns every header");
    DrainOwnQueue();
    PostThreadMessageA(pumpId_, WM_QUIT, 0, 0);
    FUZZ_CHECK(WaitForSingleObject(pumpThread_, 10000) == WAIT_OBJECT_0, "the pump thread ends");
    CloseHandle(pumpThread_);
    for (const MSG& message : pump_.messages) CheckNotification(message);
    FUZZ_CHECK(platform::LiveThreadRecords() == threadsBefore_, "no thread record is left");
  }

  static constexpr const char* kReason = "scripted refusal \xE8 for the fuzzer";

  FuzzInput& in_;
  std::shared_ptr<platform::ScriptedSoundSystem> sound_;
  DWORD self_ = 0;
  long threadsBefore_ = 0;
  Pump pump_;
  HANDLE pumpThread_ = nullptr;
  DWORD pumpId_ = 0;
  std::array<Slot, kSlots> slots_;
  std::size_t passed_ = kSlots;  // the slot passed to the current call
  std::vector<void*> openIn_, openOut_, closed_;
  std::set<const void*> everOpen_, everIn_, everOut_;
  std::array<bool, 2> armedOpen_{};      // [1] capture, [0] playback: a failure waits for the next open
  std::array<MMRESULT, 2> armedCode_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  WaveProgram program(in);
  program.Run();
  return 0;
}
