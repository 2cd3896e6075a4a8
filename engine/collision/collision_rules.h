// The collision rules: what collides with what, by which method and response.
#pragma once

// Appends the collision rule (source type, destination type, method, response) to
// TCollision::list; nothing is validated and a rule may be added twice. Returns 0.
int AddCollisionRule(int src_type, int dest_type, int method, int response);
// Empties TCollision::list. Returns 0.
int ClearCollisionRules();
