// Linked id list of the resonance assignment engine (module
// linearlist_class): a singly linked chain of 32-bit ids. Each coh keeps the
// ids of its expected peaks in one: the owner holds the first node and a
// tail pointer, appends through the tail and walks the chain from the first
// node. Each node owns its successor; releasing a chain is iterative, so
// long chains need no deep recursion. A failed allocation ends the program
// through aloerr("asntools", 0).
#pragma once

#include <cstdint>
#include <iostream>
#include <memory>

namespace quarn::linearlist_class {

struct linearlist {
  std::int32_t id = 0;
  std::unique_ptr<linearlist> next;

  linearlist() = default;
  linearlist(linearlist&&) = default;
  linearlist& operator=(linearlist&&) = default;
  ~linearlist();
};

// Sets the node's id and cuts off its successors.
void init_linearlist(linearlist& node, std::int32_t id);
// Appends a node with the id after the last node of the chain that node
// belongs to (walking from node); returns the new node.
linearlist* add_id(linearlist* node, std::int32_t id);
// Moves p to its successor; id receives the successor's id, or 0 when there
// is none (p then becomes null). p must point to a node.
void get_next(const linearlist*& p);
void get_next(const linearlist*& p, std::int32_t& id);
void get_next(linearlist*& p);
void get_next(linearlist*& p, std::int32_t& id);
void get_id(const linearlist* p, std::int32_t& id);
// The ids of p and its successors, one line each, to out (the caller shows
// the text through the message layer).
void print_list(const linearlist* p, std::ostream& out);
// Releases the chain that first owns and leaves first null.
void del_linearlist(std::unique_ptr<linearlist>& first);

}  // namespace quarn::linearlist_class
