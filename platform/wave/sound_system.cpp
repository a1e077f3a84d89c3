#include "platform/wave/sound_system.h"

#include <mutex>

#include "platform/wave/pulse_sound_system.h"

namespace platform {
namespace {

std::mutex& SystemMutex() {
  static std::mutex mutex;
  return mutex;
}
// Guarded by SystemMutex().
std::shared_ptr<SoundSystem>& Installed() {
  static std::shared_ptr<SoundSystem> system;
  return system;
}

}  // namespace

void UseSoundSystem(std::shared_ptr<SoundSystem> system) {
  std::lock_guard lock(SystemMutex());
  Installed() = std::move(system);
}

std::shared_ptr<SoundSystem> CurrentSoundSystem() {
  std::lock_guard lock(SystemMutex());
  if (!Installed()) Installed() = std::make_shared<PulseSoundSystem>();
  return Installed();
}

}  // namespace platform
