// Intrusive doubly linked lists: operations in a block, blocks in a region. Insertion, removal and
// splicing never allocate and take O(1) per moved node.
#ifndef VESK_IR_INTRUSIVELIST_H
#define VESK_IR_INTRUSIVELIST_H

#include <cassert>
#include <cstddef>
#include <iterator>

namespace vesk::detail {

template <typename T, typename OwnerT>
class IList;
template <typename T, typename OwnerT>
class IListIterator;

// The links a node carries; T derives from it. The list a node is in gives its owner.
template <typename T, typename OwnerT>
class IListNode {
 protected:
  IListNode() = default;
  IListNode(const IListNode&) = delete;
  IListNode& operator=(const IListNode&) = delete;

  T* getNextInList() const { return ilNext; }
  T* getPrevInList() const { return ilPrev; }
  IList<T, OwnerT>* getContainingList() const { return ilList; }

 private:
  friend class IList<T, OwnerT>;
  friend class IListIterator<T, OwnerT>;
  T* ilPrev = nullptr;
  T* ilNext = nullptr;
  IList<T, OwnerT>* ilList = nullptr;
};

// Bidirectional iterator; end() is a null node of a known list, so --end() reaches the tail.
template <typename T, typename OwnerT>
class IListIterator {
  using Node = IListNode<T, OwnerT>;

 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = T*;
  using reference = T&;

  IListIterator() = default;
  IListIterator(T* node, const IList<T, OwnerT>* list) : node(node), list(list) {}
  // An iterator at a node that sits in a list.
  explicit IListIterator(T* node) : node(node), list(static_cast<Node*>(node)->ilList) {}

  T& operator*() const { return *node; }
  T* operator->() const { return node; }
  T* getNodePtr() const { return node; }

  IListIterator& operator++() {
    node = static_cast<Node*>(node)->ilNext;
    return *this;
  }
  IListIterator operator++(int) {
    IListIterator old = *this;
    ++*this;
    return old;
  }
  IListIterator& operator--() {
    node = node ? static_cast<Node*>(node)->ilPrev : list->tail;
    return *this;
  }
  IListIterator operator--(int) {
    IListIterator old = *this;
    --*this;
    return old;
  }
  friend bool operator==(const IListIterator& a, const IListIterator& b) {
    return a.node == b.node;
  }

 private:
  T* node = nullptr;
  const IList<T, OwnerT>* list = nullptr;
};

// The owner gets `void listNodeAdded(T*)` after every insertion and `void listNodeRemoved(T*)`
// after every removal (but not for takeAll or removeToFree, whose nodes are freed next).
template <typename T, typename OwnerT>
class IList {
  using Node = IListNode<T, OwnerT>;

 public:
  using iterator = IListIterator<T, OwnerT>;
  using reverse_iterator = std::reverse_iterator<iterator>;

  explicit IList(OwnerT* owner) : owner(owner) {}
  IList(const IList&) = delete;
  IList& operator=(const IList&) = delete;

  OwnerT* getOwner() const { return owner; }
  iterator begin() const { return iterator(head, this); }
  iterator end() const { return iterator(nullptr, this); }
  reverse_iterator rbegin() const { return reverse_iterator(end()); }
  reverse_iterator rend() const { return reverse_iterator(begin()); }
  bool empty() const { return head == nullptr; }
  size_t size() const { return count; }
  T& front() const { return *head; }
  T& back() const { return *tail; }

  // Links `node` (in no list) before `pos`; returns an iterator at it.
  iterator insert(iterator pos, T* node) {
    Node* n = node;
    assert(!n->ilList && "node already in a list");
    T* next = pos.getNodePtr();
    T* prev = next ? static_cast<Node*>(next)->ilPrev : tail;
    n->ilPrev = prev;
    n->ilNext = next;
    n->ilList = this;
    (prev ? static_cast<Node*>(prev)->ilNext : head) = node;
    (next ? static_cast<Node*>(next)->ilPrev : tail) = node;
    ++count;
    owner->listNodeAdded(node);
    return iterator(node, this);
  }
  void push_back(T* node) { insert(end(), node); }
  void push_front(T* node) { insert(begin(), node); }

  // Unlinks `node` without destroying it.
  T* remove(T* node) {
    unlink(node);
    owner->listNodeRemoved(node);
    return node;
  }
  // Unlinks a node that is freed next, without telling the owner: as for takeAll, the node is
  // simply no more.
  void removeToFree(T* node) { unlink(node); }

  // Moves [first, last) of `other` before `pos` in this list; `pos` lies outside that run. An
  // owner with `listRunMoved(first, last, from)` (blocks and operations move in runs) has the
  // run unlinked and linked again whole, and hears of it once; the others hear of each node as
  // it is removed and inserted.
  void splice(iterator pos, IList& other, iterator first, iterator last) {
    if constexpr (requires(OwnerT & o, T * node) { o.listRunMoved(node, node, o); }) {
      if (first != last) spliceRun(pos, other, first.getNodePtr(), last);
    } else {
      while (first != last) {
        T* node = first.getNodePtr();
        ++first;
        insert(pos, other.remove(node));
      }
    }
  }
  void splice(iterator pos, IList& other) { splice(pos, other, other.begin(), other.end()); }

  // Empties the list at once and returns its first node; the nodes stay chained through their
  // next links, so a destroyer can walk them without the list. Until takenNext() has visited
  // a node, it still names this list: only the destroyer may see it then.
  T* takeAll() {
    T* first = head;
    head = tail = nullptr;
    count = 0;
    return first;
  }
  // The chained successor of a node taken by takeAll(), read before the node is freed; the node
  // is in no list afterwards.
  static T* takenNext(T* node) {
    Node* n = node;
    T* next = n->ilNext;
    n->ilPrev = n->ilNext = nullptr;
    n->ilList = nullptr;
    return next;
  }

 private:
  friend class IListIterator<T, OwnerT>;
  void spliceRun(iterator pos, IList& other, T* first, iterator last) {
    Node* begin = first;
    Node* end = last.getNodePtr() ? static_cast<Node*>(last.getNodePtr())->ilPrev : other.tail;
    T* endNode = static_cast<T*>(end);
    (begin->ilPrev ? static_cast<Node*>(begin->ilPrev)->ilNext : other.head) = end->ilNext;
    (end->ilNext ? static_cast<Node*>(end->ilNext)->ilPrev : other.tail) = begin->ilPrev;
    // Read after the unlinking, which may have changed it.
    T* next = pos.getNodePtr();
    T* prev = next ? static_cast<Node*>(next)->ilPrev : tail;
    begin->ilPrev = prev;
    end->ilNext = next;
    (prev ? static_cast<Node*>(prev)->ilNext : head) = first;
    (next ? static_cast<Node*>(next)->ilPrev : tail) = endNode;
    size_t moved = 1;
    for (Node* node = begin; node != end; node = node->ilNext, ++moved) node->ilList = this;
    end->ilList = this;
    other.count -= moved;
    count += moved;
    owner->listRunMoved(first, endNode, *other.owner);
  }
  void unlink(T* node) {
    Node* n = node;
    assert(n->ilList == this && "node not in this list");
    (n->ilPrev ? static_cast<Node*>(n->ilPrev)->ilNext : head) = n->ilNext;
    (n->ilNext ? static_cast<Node*>(n->ilNext)->ilPrev : tail) = n->ilPrev;
    n->ilPrev = n->ilNext = nullptr;
    n->ilList = nullptr;
    --count;
  }

  T* head = nullptr;
  T* tail = nullptr;
  size_t count = 0;
  OwnerT* owner;
};

}  // namespace vesk::detail

#endif  // VESK_IR_INTRUSIVELIST_H
