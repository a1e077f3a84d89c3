// Movable global memory: a handle-validated block with a lock count. The
// block never moves, so every lock gives the same address.
#include <memory>
#include <mutex>
#include <new>

#include "platform/kernel/fault_injection.h"
#include "platform/kernel/handle_registry.h"
#include "platform/kernel/kernel.h"

namespace platform::kernel {

struct GlobalBlock {
  std::unique_ptr<std::byte[]> bytes;
  std::mutex mutex;  // guards lockCount
  unsigned lockCount = 0;
};

}  // namespace platform::kernel

using platform::kernel::GlobalBlock;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (platform::AllocationFails(platform::FaultPoint::GlobalAlloc)) return nullptr;
  auto block = std::make_shared<GlobalBlock>();
  const SIZE_T size = bytes > 0 ? bytes : 1;  // a zero-sized object still has an address
  block->bytes.reset((flags & GMEM_ZEROINIT) ? new (std::nothrow) std::byte[size]()
                                             : new (std::nothrow) std::byte[size]);
  if (!block->bytes) return nullptr;
  return platform::AddHandle(std::move(block));
}

LPVOID GlobalLock(HGLOBAL memory) {
  const auto block = platform::FindHandle<GlobalBlock>(memory);
  if (!block) return nullptr;
  if (platform::AllocationFails(platform::FaultPoint::GlobalLock)) return nullptr;
  std::lock_guard lock(block->mutex);
  ++block->lockCount;
  return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL memory) {
  const auto block = platform::FindHandle<GlobalBlock>(memory);
  if (!block) return FALSE;
  std::lock_guard lock(block->mutex);
  if (block->lockCount == 0) return FALSE;
  return --block->lockCount > 0 ? TRUE : FALSE;
}

// A locked object is freed too, as the system it stands in for does; the
// memory goes when the last call still using the block returns.
HGLOBAL GlobalFree(HGLOBAL memory) {
  return platform::RemoveHandle<GlobalBlock>(memory) ? nullptr : memory;
}
