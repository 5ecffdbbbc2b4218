// A live render allocates nothing, the converter included (a C library that allocates with
// malloc): this program replaces malloc and its kin and counts every call.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "live/live_fixture.h"

extern "C" {
// The C library's own allocator entry points, called directly so the replacements below do not
// call themselves.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
// Relaxed atomic operations are enough because only the total is read, and another thread may
// allocate while it runs.
std::atomic<long> allocations{0};  // this test program's own counter
}

extern "C" {
// Each acquiring call adds one to the count before handing the request to the library.
void* malloc(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
// Forwards to memalign, so it is counted there exactly once.
void* aligned_alloc(size_t alignment, size_t size) {
  return memalign(alignment, size);
}
// Reports ENOMEM when memalign returns null, and otherwise stores the block in `out`.
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
// Releasing is not counted; only acquisitions break the rule under test.
void free(void* p) {
  __libc_free(p);
}
}

namespace sonimox {
namespace {

TEST(LiveRenderAllocation, TheCounterSeesMallocAndNew) {
  // Volatile function pointers force real calls that cannot be optimised away. The expected count
  // of 2 shows that operator new reaches the replaced malloc.
  void* (*volatile allocate)(size_t) = std::malloc;  // calls the compiler cannot leave out
  void* (*volatile allocateObject)(size_t) = ::operator new;
  const long before = allocations.load();
  std::free(allocate(24));
  ::operator delete(allocateObject(8));
  EXPECT_EQ(allocations.load(), before + 2);
}

TEST(LiveRenderAllocation, BlocksOfAnyLengthWithEventsAllocateNothing) {
  const std::vector<testing::TimedMessage> events = testing::ScriptedSequence();
  for (int rate : {44100, 48000, 96000, 22050}) {
    // A length of 0 asks Blocks for lengths that vary from 1 to 2500.
    for (int length : {1, 64, 1000, 0}) {
      testing::ModuleRig rig;
      LiveRenderer renderer(rig.engine, *rig.mixer, &rig.handler);
      std::string why;
      ASSERT_TRUE(renderer.Prepare(rate, why)) << why;
      const std::vector<int> blocks = testing::Blocks(length, 30000);
      // 3000 frames per side is more than the longest block Blocks gives, which is 2500.
      std::vector<float> left(3000), right(3000);
      std::vector<LiveEvent> all;
      for (const auto& e : events) all.push_back({uint32_t(e.frame), e.message});

      int64_t start = 0;
      size_t next = 0;
      for (size_t b = 0; b < blocks.size(); ++b) {
        const int n = blocks[b];
        // Advances past every event whose absolute frame falls before the end of this block.
        size_t last = next;
        while (last < all.size() && all[last].frame < start + n) ++last;
        // The events' frames become block frames in place (they are not used again).
        for (size_t i = next; i < last; ++i) all[i].frame -= uint32_t(start);
        // Blocks 3, 214, 427 and so on are rendered while another thread holds the engine lock.
        if (b % 211 == 3) {  // a block missed for the lock
          renderer.SetLockWaitShare(0);
          std::atomic<bool> held{false}, done{false};
          std::thread holder([&] {
            rig.engine.lock.lock();
            held = true;
            while (!done) std::this_thread::yield();
            rig.engine.lock.unlock();
          });
          while (!held) std::this_thread::yield();
          // The count is taken after the holder thread has started, so the allocations made to
          // start it are not charged to Render.
          const long beforeMiss = allocations.load();  // the thread itself allocates
          renderer.Render(n, all.data() + next, int(last - next), left.data(), right.data());
          const long missed = allocations.load() - beforeMiss;
          done = true;
          holder.join();
          EXPECT_EQ(missed, 0);
          renderer.SetLockWaitShare(0.25);
          // Each such block adds one miss: at b = 214 the count is 214 / 211 + 1 = 2.
          ASSERT_EQ(renderer.Figures().lockMisses, uint64_t(b / 211 + 1)) << b;
          start += n;
          next = last;
          continue;
        }
        const long beforeBlock = allocations.load();
        renderer.Render(n, all.data() + next, int(last - next), left.data(), right.data());
        // Every other block must allocate nothing at all.
        ASSERT_EQ(allocations.load(), beforeBlock) << "rate " << rate << " block " << b << " of " << n;
        start += n;
        next = last;
      }
      // Across the whole stream, no frames are reported late.
      EXPECT_EQ(renderer.Figures().lateFrames, 0u);
    }
  }
}

}  // namespace
}  // namespace sonimox
