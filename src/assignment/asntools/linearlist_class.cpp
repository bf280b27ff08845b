/*
 * Grows, walks and releases a chain of ids in which each node owns its successor. Appending
 * searches forward from the node it is given, so passing the tail keeps it at constant cost, and
 * the get_next overloads share one template for const and mutable pointers.
 */
#include "assignment/asntools/linearlist_class.h"

#include "support/allocation.h"
#include "support/fortran_format.h"

namespace quarn::linearlist_class {

linearlist::~linearlist() {
  // Unlink one node at a time: the destructor of each node then finds no
  // successor, so the release does not recurse.
  std::unique_ptr<linearlist> p = std::move(next);
  while (p) p = std::move(p->next);
}

void init_linearlist(linearlist& node, std::int32_t id) {
  node.id = id;
  node.next.reset();
}

linearlist* add_id(linearlist* node, std::int32_t id) {
  while (node->next) node = node->next.get();
  detail::alo_guard("asntools", 0, [&] { node->next = std::make_unique<linearlist>(); });
  init_linearlist(*node->next, id);
  return node->next.get();
}

namespace {
template <class Node>
void step(Node*& p, std::int32_t& id) {
  p = p->next.get();
  // Id 0 also marks the end here, so a chain that may hold 0 as an id must be tested through p,
  // not through id.
  id = p ? p->id : 0;
}
}  // namespace

void get_next(const linearlist*& p) {
  std::int32_t id;
  step(p, id);
}
void get_next(const linearlist*& p, std::int32_t& id) { step(p, id); }
void get_next(linearlist*& p) {
  std::int32_t id;
  step(p, id);
}
void get_next(linearlist*& p, std::int32_t& id) { step(p, id); }

void get_id(const linearlist* p, std::int32_t& id) { id = p->id; }

void print_list(const linearlist* p, std::ostream& out) {
  for (; p; p = p->next.get()) out << fmt_i(p->id, 12) << '\n';
}

void del_linearlist(std::unique_ptr<linearlist>& first) { first.reset(); }

}  // namespace quarn::linearlist_class
