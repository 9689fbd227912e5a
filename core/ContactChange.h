#pragma once
// One change of a contact made in the contact editor: which row, of which
// kind, was added, updated or deleted. The editor lists them; the senders that
// carry edits to a phone (Android and iOS) read them. A plain value.
#include "core/Contact.h"

#include <utility>

struct ContactChange {
    // Values as the editor's change list stores them.
    enum Action { ACTION_ADDED = 1, ACTION_UPDATED = 2, ACTION_DELETED = 3 };

    int kind = 0;    // pim::EntityType
    int action = 0;  // Action
    // Added: the row id the cache gave it. Updated or deleted: its row id and
    // the device's id of the row (srcId).
    pim::_Entity entity;

    ContactChange() = default;
    ContactChange(int kind, int action, pim::_Entity entity) : kind(kind), action(action), entity(std::move(entity)) {}
};
