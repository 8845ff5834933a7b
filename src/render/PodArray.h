#pragma once
// A growable array of plain records (vertices, indices) whose new elements
// are not initialised: Grow hands out room that the caller fills at once.
// std::vector would zero every element it adds, which is a good part of the
// cost of adding a quad to a batch.
//
// Elements must be trivially copyable and destructible; the array copies and
// moves them as bytes. Growing doubles the capacity; Clear keeps it.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <class T> class PodArray
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "PodArray holds plain records only");

public:
    PodArray() = default;
    ~PodArray() { std::free(m_data); }
    PodArray(const PodArray& other) { Assign(other.begin(), other.end()); }
    PodArray& operator=(const PodArray& other)
    {
        if (this != &other)
        {
            Assign(other.begin(), other.end());
        }
        return *this;
    }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }

    void clear() { m_size = 0; }

    void reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
        {
            return;
        }
        void* grown = std::realloc(m_data, capacity * sizeof(T));
        if (!grown)
        {
            throw std::bad_alloc();
        }
        m_data = static_cast<T*>(grown);
        m_capacity = capacity;
    }

    // Appends `count` elements left for the caller to fill; returns the first.
    T* Grow(size_t count)
    {
        if (m_size + count > m_capacity)
        {
            reserve(std::max(m_size + count, m_capacity * 2));
        }
        T* first = m_data + m_size;
        m_size += count;
        return first;
    }

    // Room for `count` more elements past the end, for the caller to fill
    // before Extend makes (some of) them part of the array.
    T* Room(size_t count)
    {
        if (m_size + count > m_capacity)
        {
            reserve(std::max(m_size + count, m_capacity * 2));
        }
        return m_data + m_size;
    }
    // Takes `count` elements of the room into the array.
    void Extend(size_t count) { m_size += count; }

    void push_back(const T& value) { *Grow(1) = value; }

    // [first, last) must not lie inside this array.
    void Append(const T* first, const T* last)
    {
        const auto count = static_cast<size_t>(last - first);
        if (count > 0)
        {
            std::memcpy(Grow(count), first, count * sizeof(T));
        }
    }

    void Assign(const T* first, const T* last)
    {
        clear();
        Append(first, last);
    }

    void swap(PodArray& other)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
