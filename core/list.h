// core/list.h: the records' singly linked lists, each held by its first and its last element
// (null when empty) and linked through `next`.
#pragma once

// Appends `item` (whose next is null) after `last`.
template <typename T> void list_append(T *&first, T *&last, T *item)
{
    if (last)
        last->next = item;
    else
        first = item;
    last = item;
}

// Appends `item` (whose next is null) at the end of the list that starts at `first` and keeps
// no last element.
template <typename T> void list_append_at_end(T *&first, T *item)
{
    T **tail = &first;
    while (*tail)
        tail = &(*tail)->next;
    *tail = item;
}

// Unlinks `item`, which follows `prev` (null when it is the first); the caller frees it.
template <typename T> void list_unlink(T *&first, T *&last, T *prev, T *item)
{
    if (prev)
        prev->next = item->next;
    else
        first = item->next;
    if (last == item)
        last = prev;
}
