#include "engine/scene/pivot.h"

#include <memory>

PivotPtr TPivot::CreatePivot(const EntityPtr& parent) {
    PivotPtr p = Make<TPivot>();
    p->class_name = "Pivot";
    p->PlaceNew(parent);
    return p;
}

// A pivot has no fields of its own: one added goes into a group its copy assigns.
static_assert(sizeof(TPivot) == sizeof(TEntity),
              "a new field of TPivot: decide whether its copy takes it");

EntityPtr TPivot::CopyEntity(const EntityPtr& new_parent) {
    PivotPtr c = Make<TPivot>();
    c->CopyChildrenFrom(*this);
    c->PlaceCopy(*this, new_parent);
    c->CopyPlacementFields(*this);
    c->FinishCopy();
    return c;
}
