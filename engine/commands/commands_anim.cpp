/*
 * Resolves each animation command's entity with Receiver and forwards it to the matching engine
 * function or entity method. When Receiver yields nothing, queries return 0 and actions are
 * skipped. UpdateWorld needs no entity and goes straight to StepWorld. The last three commands
 * never look at their arguments.
 */
#include "engine/commands/commands_anim.h"
#include "engine/commands/handle_boundary.h"

#include "engine/animation/animation.h"
#include "engine/scene/entity.h"

// anim_speed goes through as given, with no check here for zero, negative or NaN values.
void UpdateWorld(float anim_speed) {
    StepWorld(anim_speed);
}

void Animate(const EntityRef& entity, int mode, float speed, int seq, int trans) {
    if (auto* live = Receiver(entity)) AnimateEntity(*live, mode, speed, seq, trans);
}

void SetAnimTime(const EntityRef& entity, float time, int seq) {
    if (auto* live = Receiver(entity)) SetEntityAnimTime(*live, time, seq);
}

int AnimSeq(const EntityRef& entity) {
    // Receiver is called once and its pointer is reused, so the 0 default applies only when it
    // yields null.
    auto* live = Receiver(entity);
    return live ? live->AnimSeq() : 0;
}

int AnimLength(const EntityRef& entity) {
    auto* live = Receiver(entity);
    return live ? EntityAnimLength(*live) : 0;
}

float AnimTime(const EntityRef& entity) {
    auto* live = Receiver(entity);
    return live ? EntityAnimTime(*live) : 0.0f;
}

int Animating(const EntityRef& entity) {
    auto* live = Receiver(entity);
    return live ? EntityAnimating(*live) : 0;
}

int ExtractAnimSeq(const EntityRef& entity, int first_frame, int last_frame, int seq) {
    auto* live = Receiver(entity);
    return live ? ExtractEntityAnimSeq(*live, first_frame, last_frame, seq) : 0;
}

// The parameters are unnamed and never read, so even a live entity with a real file gets 0.
int LoadAnimSeq(const EntityRef& /*entity*/, const std::string& /*file*/) {
    return 0;
}

int SetAnimKey(const EntityRef& /*entity*/) {
    return 0;
}

int AddAnimSeq(const EntityRef& /*entity*/) {
    return 0;
}
