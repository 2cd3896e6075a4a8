#include "engine/commands/commands_anim.h"

#include "engine/global.h"
#include "engine/scene/entity.h"

void UpdateWorld(float anim_speed) {
    TGlobal::UpdateWorld(anim_speed);
}

void Animate(const AnyEntityRef& entity, int mode, float speed, int seq, int trans) {
    if (Live(entity)) entity->Animate(mode, speed, seq, trans);
}

void SetAnimTime(const AnyEntityRef& entity, float time, int seq) {
    if (Live(entity)) entity->SetAnimTime(time, seq);
}

int AnimSeq(const AnyEntityRef& entity) {
    return Live(entity) ? entity->AnimSeq() : 0;
}

int AnimLength(const AnyEntityRef& entity) {
    return Live(entity) ? entity->AnimLength() : 0;
}

float AnimTime(const AnyEntityRef& entity) {
    return Live(entity) ? entity->AnimTime() : 0.0f;
}

int Animating(const AnyEntityRef& entity) {
    return Live(entity) ? entity->Animating() : 0;
}

int ExtractAnimSeq(const AnyEntityRef& entity, int first_frame, int last_frame, int seq) {
    return Live(entity) ? entity->ExtractAnimSeq(first_frame, last_frame, seq) : 0;
}

int LoadAnimSeq(const AnyEntityRef& /*entity*/, const std::string& /*file*/) {
    return 0;
}

int SetAnimKey(const AnyEntityRef& /*entity*/) {
    return 0;
}

int AddAnimSeq(const AnyEntityRef& /*entity*/) {
    return 0;
}
