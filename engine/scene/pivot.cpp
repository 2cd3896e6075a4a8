#include "engine/scene/pivot.h"

#include <memory>

PivotRef TPivot::CreatePivot(const EntityRef& parent) {
    PivotRef p = Make<TPivot>();
    p->class_name = "Pivot";
    p->PlaceNew(parent);
    return p;
}

// A pivot has no fields of its own: one added goes into a group its copy assigns.
static_assert(sizeof(TPivot) == sizeof(TEntity),
              "a new field of TPivot: decide whether its copy takes it");

EntityRef TPivot::CopyEntity(const EntityRef& new_parent) {
    PivotRef c = Make<TPivot>();
    c->CopyChildrenFrom(*this);
    c->PlaceCopy(*this, new_parent);
    c->CopyPlacementFields(*this);
    c->FinishCopy();
    return c;
}
