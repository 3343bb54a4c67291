/*
 * Keeps an ordered list of items that it owns, each in its own heap allocation, so adding or
 * removing items never moves the others. A reference returned by New or GetItem stays valid until
 * that item is deleted or the list is cleared. Copying builds a fresh copy of every item, moving
 * hands over the allocations, and every index is checked before use. Equality compares items
 * pairwise in order, and iteration yields the items themselves rather than their pointers.
 */
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace varmet::mdfe {

// An ordered list that owns its items. Items live on the heap, so the reference New returns
// stays valid while more items are added; copying a collection copies its items.
template <class T>
class Collection {
public:
    Collection() = default;
    Collection(const Collection& other) { copyFrom(other); }
    // Copy-and-swap: the whole copy is built before anything changes, so if copying an item
    // throws, this collection keeps its old items.
    Collection& operator=(const Collection& other) {
        if (this != &other) {
            Collection copy(other);
            items_.swap(copy.items_);
        }
        return *this;
    }
    Collection(Collection&&) noexcept = default;
    Collection& operator=(Collection&&) noexcept = default;

    // Appends an item with its constructor's defaults and returns it.
    T& New() {
        items_.push_back(std::make_unique<T>());
        return *items_.back();
    }
    T& Add() { return New(); }

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }

    // Index from 0 to Count() - 1; anything else throws std::out_of_range.
    T& GetItem(int index) { return *items_[checked(index)]; }
    const T& GetItem(int index) const { return *items_[checked(index)]; }
    void SetItem(int index, const T& item) { *items_[checked(index)] = item; }
    T& operator[](int index) { return GetItem(index); }
    const T& operator[](int index) const { return GetItem(index); }

    // Requires T to have operator==. Lists of different lengths are unequal without comparing any
    // item, and order matters, so [a, b] differs from [b, a].
    friend bool operator==(const Collection& a, const Collection& b) {
        if (a.items_.size() != b.items_.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.items_.size(); ++i) {
            if (!(*a.items_[i] == *b.items_[i])) {
                return false;
            }
        }
        return true;
    }

    // Later items shift down one index, but because they live on the heap, references to them
    // still refer to the same objects.
    void Delete(int index) { items_.erase(items_.begin() + static_cast<long>(checked(index))); }
    void Clear() { items_.clear(); }

    // Iteration over the items themselves, in list order.
    template <class Ptr, class Ref>
    class Iter {
    public:
        explicit Iter(Ptr p) : p_(p) {}
        Ref operator*() const { return **p_; }
        auto operator->() const { return p_->get(); }
        Iter& operator++() {
            ++p_;
            return *this;
        }
        bool operator==(const Iter& o) const { return p_ == o.p_; }

    private:
        Ptr p_;
    };
    using iterator = Iter<typename std::vector<std::unique_ptr<T>>::iterator, T&>;
    using const_iterator = Iter<typename std::vector<std::unique_ptr<T>>::const_iterator, const T&>;
    iterator begin() { return iterator(items_.begin()); }
    iterator end() { return iterator(items_.end()); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

private:
    // Every indexed access goes through here, so an index of -1 or Count() throws
    // std::out_of_range with the bad index in the message.
    std::size_t checked(int index) const {
        if (index < 0 || index >= Count()) {
            throw std::out_of_range("Índice da lista fora dos limites (" + std::to_string(index) +
                                    ")");
        }
        return static_cast<std::size_t>(index);
    }
    void copyFrom(const Collection& other) {
        items_.reserve(other.items_.size());
        for (const auto& item : other.items_) {
            items_.push_back(std::make_unique<T>(*item));
        }
    }

    std::vector<std::unique_ptr<T>> items_;
};

} // namespace varmet::mdfe
