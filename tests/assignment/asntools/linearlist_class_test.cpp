/*
 * Compares the id chain with expected sequences, short ones by hand and a long one against a
 * vector. Owner keeps the first node in a unique_ptr and a raw tail pointer into the same chain;
 * append moves the tail, and walk reads from the first node until the pointer is null. Deleting
 * through o.first leaves o.tail dangling, so it must not be used afterwards.
 */
#include "assignment/asntools/linearlist_class.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace quarn::linearlist_class {
namespace {

// The owner's pattern: first node, tail pointer, walk from the first.
struct Owner {
  std::unique_ptr<linearlist> first;
  linearlist* tail = nullptr;
  void append(int id) {
    if (!first) {
      first = std::make_unique<linearlist>();
      init_linearlist(*first, id);
      tail = first.get();
    } else {
      // add_id leaves tail on the node it was given, so get_next is needed to reach the new last
      // node.
      add_id(tail, id);
      get_next(tail);
    }
  }
  std::vector<int> walk() const {
    std::vector<int> v;
    for (const linearlist* p = first.get(); p;) {
      int id;
      get_id(p, id);
      v.push_back(id);
      get_next(p);
    }
    return v;
  }
};

TEST(LinearList, AppendsAndWalksInOrder) {
  Owner o;
  for (int id : {3, 5, 8}) o.append(id);
  EXPECT_EQ(o.walk(), std::vector<int>({3, 5, 8}));
  const linearlist* p = o.tail;
  int id = -1;
  get_next(p, id);  // past the last node
  EXPECT_EQ(id, 0);
  EXPECT_EQ(p, nullptr);
  // add_id from the first node still appends at the true end
  add_id(o.first.get(), 13);
  EXPECT_EQ(o.walk(), std::vector<int>({3, 5, 8, 13}));
  std::ostringstream s;
  print_list(o.first.get(), s);
  EXPECT_EQ(s.str(), "           3\n           5\n           8\n          13\n");
  del_linearlist(o.first);
  EXPECT_EQ(o.first, nullptr);
  std::unique_ptr<linearlist> none;
  del_linearlist(none);  // nothing to do
  EXPECT_EQ(none, nullptr);
}

TEST(LinearList, LongChainsMatchAVectorAndReleaseWithoutRecursion) {
  Owner o;
  std::vector<int> want;
  // 1000003 is prime and larger than i, so no id repeats or is 0; i = 142858 gives 1000006 %
  // 1000003 = 3.
  for (int i = 1; i <= 1000000; ++i) {
    o.append(i * 7 % 1000003);
    want.push_back(i * 7 % 1000003);
  }
  EXPECT_EQ(o.walk(), want);
  del_linearlist(o.first);
  EXPECT_EQ(o.first, nullptr);
}

}  // namespace
}  // namespace quarn::linearlist_class
