// SPDX-License-Identifier: MIT
#pragma once
// An array of plain values with a gap at an edit point, so that inserting or
// erasing costs what is inserted or erased plus the distance the gap moves,
// however long the array. The storage comes from malloc: growing it is a
// realloc, which the C library does for large blocks by remapping pages
// rather than copying them.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template<typename T>
class GapArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GapArray() = default;
    GapArray(const GapArray&) = delete;
    GapArray& operator=(const GapArray&) = delete;
    GapArray(GapArray&& other) noexcept { swap(other); }
    GapArray& operator=(GapArray&& other) noexcept
    {
        GapArray(std::move(other)).swap(*this);
        return *this;
    }
    ~GapArray() { std::free(data_); }

    void swap(GapArray& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(capacity_, other.capacity_);
        std::swap(gapStart_, other.gapStart_);
        std::swap(gapLength_, other.gapLength_);
    }

    std::size_t size() const { return capacity_ - gapLength_; }
    std::size_t gapStart() const { return gapStart_; }
    std::size_t gapLength() const { return gapLength_; }
    std::size_t capacity() const { return capacity_; }

    // The value as stored; the owner decides what values after the gap mean.
    T stored(std::size_t i) const { return data_[i < gapStart_ ? i : i + gapLength_]; }

    // The address of value `i`, for runs that do not cross the gap.
    const T* at(std::size_t i) const { return data_ + (i < gapStart_ ? i : i + gapLength_); }

    // Replaces the contents by `n` values the caller writes at the address
    // returned, with room for `extra` more. Throws std::bad_alloc, leaving
    // the array as it was.
    T* assignUninitialized(std::size_t n, std::size_t extra)
    {
        return adopt(static_cast<T*>(std::malloc((n + extra) * sizeof(T) + 1)), n, extra);
    }

    // The first `n` values stay, the rest joins the gap; for values written
    // in place after assignUninitialized, with the gap still at the end.
    void shrinkTo(std::size_t n)
    {
        gapStart_ = std::min(n, gapStart_);
        gapLength_ = capacity_ - gapStart_;
    }

    // With the gap at the end and room for `n` values: the first `n` are
    // the contents, those past the old size as the caller wrote them at
    // storage().
    void resizeWithin(std::size_t n)
    {
        gapStart_ = std::min(n, capacity_);
        gapLength_ = capacity_ - gapStart_;
    }
    // The storage itself, for values rewritten where they lie.
    T* storage() { return data_; }

    // With the gap at the end: gives back all of it but room for `extra`
    // more values, where that is less than it holds. A storage the system
    // cannot shrink stays as it is.
    void giveBack(std::size_t extra)
    {
        if (gapStart_ + gapLength_ != capacity_ || gapLength_ <= extra)
            return;
        const std::size_t capacity = gapStart_ + extra;
        if (T* p = static_cast<T*>(std::realloc(data_, capacity * sizeof(T) + 1))) {
            data_ = p;
            capacity_ = capacity;
            gapLength_ = extra;
        }
    }

    // Room for `n` values in all, gap at the end. Throws std::bad_alloc.
    void reserve(std::size_t n)
    {
        if (n > capacity_)
            grow(n - size());
    }

    // Moves the gap to before index `to`; `cross(value, leftward)` turns
    // each value that passes from one side to the other.
    template<typename Cross>
    void moveGap(std::size_t to, Cross cross)
    {
        if (to < gapStart_) {
            const std::size_t n = gapStart_ - to;
            std::memmove(data_ + to + gapLength_, data_ + to, n * sizeof(T));
            for (std::size_t i = 0; i < n; ++i)
                data_[to + gapLength_ + i] = cross(data_[to + gapLength_ + i], true);
        } else if (to > gapStart_) {
            const std::size_t n = to - gapStart_;
            std::memmove(data_ + gapStart_, data_ + gapStart_ + gapLength_, n * sizeof(T));
            for (std::size_t i = 0; i < n; ++i)
                data_[gapStart_ + i] = cross(data_[gapStart_ + i], false);
        }
        gapStart_ = to;
    }
    void moveGap(std::size_t to)
    {
        moveGap(to, [](T v, bool) { return v; });
    }

    // At the gap: a value before it, or removing `n` values after it.
    void pushBeforeGap(T value)
    {
        if (gapLength_ == 0)
            grow(1);
        data_[gapStart_++] = value;
        --gapLength_;
    }
    void insertAtGap(const T* values, std::size_t n)
    {
        if (n == 0)
            return;
        if (gapLength_ < n)
            grow(n);
        std::memcpy(data_ + gapStart_, values, n * sizeof(T));
        gapStart_ += n;
        gapLength_ -= n;
    }
    void eraseAfterGap(std::size_t n) { gapLength_ += n; }

private:
    // Takes `p`, fresh room for `n` values and a gap of `extra` after them,
    // in place of the old contents; throws std::bad_alloc when there is none.
    T* adopt(T* p, std::size_t n, std::size_t extra)
    {
        if (!p)
            throw std::bad_alloc();
        std::free(data_);
        data_ = p;
        capacity_ = n + extra;
        gapStart_ = n;
        gapLength_ = extra;
        return p;
    }

    void grow(std::size_t atLeast)
    {
        const std::size_t used = size();
        std::size_t capacity = capacity_ + capacity_ / 2 + 64;
        if (capacity < used + atLeast)
            capacity = used + atLeast;
        T* p = static_cast<T*>(std::realloc(data_, capacity * sizeof(T)));
        if (!p)
            throw std::bad_alloc();
        const std::size_t tail = capacity_ - gapStart_ - gapLength_;
        std::memmove(p + capacity - tail, p + capacity_ - tail, tail * sizeof(T));
        data_ = p;
        gapLength_ += capacity - capacity_;
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t gapStart_ = 0;
    std::size_t gapLength_ = 0;
};
