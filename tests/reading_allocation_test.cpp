// The field reading rule runs on every keystroke: it must not touch the heap
// for texts under 256 bytes. Counts allocations with a replaced operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "calc/amount_text.h"

namespace {
int allocations = 0;
}

// Every form of operator new a reading could call is replaced and counted:
// plain and nothrow, single and array. Under AddressSanitizer a form left
// out goes to the sanitizer's own allocator, uncounted; and GoogleTest 1.16
// allocates with the nothrow form and frees with the plain delete, so that
// memory would reach this file's delete (alloc-dealloc-mismatch).
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
// Every operator new here takes its memory from malloc, so free is the
// right release. GCC 14 inlines these into GoogleTest's deletes and, seeing
// free on what an operator new returned, warns of a mismatch it cannot see
// is none (-Wmismatched-new-delete).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace tva {
namespace {

TEST(FieldReading, AllocatesNothingForTextsUnder256Bytes) {
  const std::string texts[] = {"", "120", "5,5", "0,000001", "1.2.3", "12a", std::string(255, '9'),
                               "1," + std::string(200, '3')};
  double sum = 0;
  const int before = allocations;
  for (const std::string& text : texts) sum += ReadFieldValue(text);
  EXPECT_EQ(allocations, before);
  EXPECT_GT(sum, 0.0);
}

}  // namespace
}  // namespace tva
