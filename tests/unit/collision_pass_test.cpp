// The collision pass against a plain walk of every pair: scenes whose movers cross grid cells,
// teleport, scale, hide, change type, come and go, have children and leave float's range must
// end every pass exactly where that walk ends them, with the same impacts in the same order.
#include "engine/collision/collision.h"
#include "engine/collision/collision_broad.h"
#include "engine/collision/entity_collision.h"
#include "engine/commands/commands_collision.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_mesh.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"

#include "entity_fixture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>

namespace {

class CollisionPassTest : public SceneTest {};

struct Rng {
    std::uint32_t state;
    float Next(float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(state >> 8) / float(1u << 24);
    }
    int Below(int n) { return int(Next(0.0f, float(n))) % n; }
};

bool Moved(const TEntity& e) {
    return e.EntityX(1) != e.old_x || e.EntityY(1) != e.old_y || e.EntityZ(1) != e.old_z;
}

// Settle against every visible, typed entity other than ent of the destination type of each
// rule whose source type is ent's (rules in list order, entities in list order): the pass's
// settle without its broad phase.
// moved_by holds each entity's move since the last pass (the mesh targets' pushes).
void SettleMover(const EntityPtr& ent, const std::vector<CollisionRef>& rules,
                 const std::vector<EntityPtr>& entities, const std::vector<TVector>& moved_by,
                 bool targets_moved) {
    if (!ent || ent->collision_type == 0 || ent->EntityHidden() != 0) return;
    if (std::none_of(rules.begin(), rules.end(), [&](const CollisionRef& rule) {
            return rule && rule->src_type == ent->collision_type;
        })) {
        return;
    }
    const std::size_t at =
        std::size_t(std::find(entities.begin(), entities.end(), ent) - entities.begin());
    // An entity after ent in the list that will settle in its own turn stands where its move
    // starts until then.
    const auto settles_later = [&](std::size_t j) {
        const TEntity& e = *entities[j];
        if (j <= at || e.collision_type == 0 || e.EntityHidden() != 0 || !Moved(e)) return false;
        return std::any_of(rules.begin(), rules.end(), [&](const CollisionRef& rule) {
            return rule && rule->src_type == e.collision_type;
        });
    };
    const auto gather = [&](const AABB&, std::vector<TSettleTarget>& out) {
        for (const CollisionRef& rule : rules) {
            if (!rule || rule->src_type != ent->collision_type) continue;
            for (std::size_t j = 0; j < entities.size(); ++j) {
                const EntityPtr& e2 = entities[j];
                if (!e2 || e2 == ent || e2->collision_type == 0) continue;
                if (e2->collision_type != rule->des_type || e2->EntityHidden() != 0) continue;
                const bool mesh = rule->method != SPHERECOLLISION;
                out.push_back({&e2, int(j), rule->method, rule->response, !mesh && settles_later(j),
                               mesh ? moved_by[j] : TVector{}, nullptr});
            }
        }
    };
    TCollision::Settle(ent, gather, targets_moved);
}

// The pass as the plain walk: every entity in list order settled against every other visible
// entity of every rule's destination type (rules in order, entities in list order), with no
// broad phase.
void AllPairsPass() {
    const std::vector<CollisionRef> rules = TCollision::list->ToVector();
    const std::vector<EntityPtr> entities = TEntity::entity_list->ToVector();
    const auto keep = [](TEntity& e) {
        e.old_x = e.EntityX(1);
        e.old_y = e.EntityY(1);
        e.old_z = e.EntityZ(1);
        e.old_known = true;
    };
    for (const EntityPtr& e : entities) {
        if (!e->old_known) keep(*e);
    }
    // Every visible typed entity's move, and whether a mesh target of a rule moved.
    std::vector<TVector> moved_by(entities.size());
    bool targets_moved = false;
    for (std::size_t j = 0; j < entities.size(); ++j) {
        const TEntity& e = *entities[j];
        if (e.collision_type == 0 || e.EntityHidden() != 0 || !Moved(e)) continue;
        moved_by[j] =
            TVector{e.EntityX(1) - e.old_x, e.EntityY(1) - e.old_y, e.EntityZ(1) - e.old_z};
        for (const CollisionRef& rule : rules) {
            const bool mesh_rule =
                rule && (rule->method == WORLDMESHCOLLISION || rule->method == LOCALMESHCOLLISION);
            if (mesh_rule && rule->des_type == e.collision_type) targets_moved = true;
        }
    }
    for (const EntityPtr& ent : entities) {
        ent->no_collisions = 0;
        ent->collision.clear();
        SettleMover(ent, rules, entities, moved_by, targets_moved);
        keep(*ent);
    }
}

std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// What a pass leaves on one entity, bit for bit; impacts name what they hit by list index.
struct Outcome {
    std::vector<std::uint32_t> values;
    std::string text;
    bool operator==(const Outcome& o) const { return values == o.values; }
};

std::vector<Outcome> Outcomes() {
    const std::vector<EntityPtr> entities = TEntity::entity_list->ToVector();
    std::vector<Outcome> out;
    for (const EntityPtr& e : entities) {
        Outcome o;
        std::ostringstream text;
        text << "at " << e->EntityX(1) << ", " << e->EntityY(1) << ", " << e->EntityZ(1) << " with "
             << e->CountCollisions() << " impacts:";
        for (float f :
             {e->EntityX(1), e->EntityY(1), e->EntityZ(1), e->old_x, e->old_y, e->old_z}) {
            o.values.push_back(Bits(f));
        }
        o.values.push_back(std::uint32_t(e->CountCollisions()));
        for (int i = 1; i <= e->CountCollisions(); ++i) {
            const EntityPtr hit = CollisionEntity(*e, i);
            const auto at = std::find(entities.begin(), entities.end(), hit);
            const int index = at == entities.end() ? -1 : int(at - entities.begin());
            text << " #" << index << " t " << CollisionTime(*e, i);
            for (float f :
                 {CollisionX(*e, i), CollisionY(*e, i), CollisionZ(*e, i), CollisionNX(*e, i),
                  CollisionNY(*e, i), CollisionNZ(*e, i), CollisionTime(*e, i)}) {
                o.values.push_back(Bits(f));
            }
            o.values.push_back(std::uint32_t(index));
            o.values.push_back(std::uint32_t(CollisionTriangle(*e, i)));
            o.values.push_back(CollisionSurface(*e, i) ? 1u : 0u);
        }
        o.text = text.str();
        out.push_back(o);
    }
    return out;
}

// A sphere-like entity: a pivot of the given type and radius at (x, y, z), under parent.
EntityPtr Ball(int type, float radius, float x, float y, float z,
               const EntityPtr& parent = nullptr) {
    PivotPtr p = TPivot::CreatePivot(parent);
    EntityRadius(*p, radius, 0, 0);
    EntityType(*p, type, 0);
    p->PositionEntity(x, y, z, 1);
    return p;
}

// A wall of type `type` met from both sides: the quad a, b, c, d (corners in order).
void Wall(int type, const TVector& a, const TVector& b, const TVector& c, const TVector& d) {
    MeshPtr wall = TMesh::CreateMesh(nullptr);
    const SurfaceRef s = wall->CreateSurface(nullptr);
    int id[4];
    int n = 0;
    for (const TVector& p : {a, b, c, d}) id[n++] = s->AddVertex(p.x, p.y, p.z, 0, 0, 0);
    s->AddTriangle(id[0], id[1], id[2]);
    s->AddTriangle(id[0], id[2], id[3]);
    s->AddTriangle(id[2], id[1], id[0]);
    s->AddTriangle(id[3], id[2], id[0]);
    EntityType(*wall, type, 0);
}

struct Scene {
    const char* name;
    int passes;
    std::function<void()> rules;
    // Makes the entities in the (fresh) entity list.
    std::function<void(Rng&)> build;
    // Moves, adds, hides... before pass `pass`; entities is the list as it stands.
    std::function<void(const std::vector<EntityPtr>&, int pass, Rng&)> step;
};

// Runs the scene with the engine's pass or the plain walk; the outcome after every pass, and
// the impacts recorded in all.
std::vector<std::vector<Outcome>> Run(const Scene& scene, bool plain, int& impacts) {
    TEntity::entity_list = CreateList<EntityPtr>();
    ClearCollisions();
    scene.rules();
    Rng rng{7u};
    scene.build(rng);
    std::vector<std::vector<Outcome>> passes;
    impacts = 0;
    for (int pass = 0; pass < scene.passes; ++pass) {
        scene.step(TEntity::entity_list->ToVector(), pass, rng);
        if (plain) {
            AllPairsPass();
        } else {
            TCollision::UpdateCollisions();
        }
        passes.push_back(Outcomes());
        for (const EntityPtr& e : TEntity::entity_list->ToVector()) impacts += e->CountCollisions();
    }
    return passes;
}

void ExpectSameAsThePlainWalk(const Scene& scene, int least_impacts) {
    int impacts = 0, plain_impacts = 0;
    const auto got = Run(scene, false, impacts);
    const auto want = Run(scene, true, plain_impacts);
    EXPECT_GE(plain_impacts, least_impacts) << scene.name << ": the scene must collide";
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t p = 0; p < got.size(); ++p) {
        ASSERT_EQ(got[p].size(), want[p].size()) << scene.name;
        for (std::size_t i = 0; i < got[p].size(); ++i) {
            ASSERT_EQ(got[p][i], want[p][i])
                << scene.name << ", pass " << p << ", entity " << i << ": " << got[p][i].text
                << " where the plain walk gives " << want[p][i].text;
        }
    }
}

void SphereRules() {
    Collisions(1, 1, SPHERECOLLISION, SLIDERESPONSE);
    Collisions(1, 2, SPHERECOLLISION, SLIDERESPONSE);
}

// n movers of type 1 scattered through a box of the given half-size around the origin.
void Crowd(Rng& rng, int n, float half, float y_half) {
    for (int i = 0; i < n; ++i) {
        Ball(1, rng.Next(0.3f, 0.8f), rng.Next(-half, half), rng.Next(-y_half, y_half),
             rng.Next(-half, half));
    }
}

// Every typed, visible pivot at the top level takes a random step of up to `reach` per axis.
void Wander(const std::vector<EntityPtr>& entities, Rng& rng, float reach) {
    for (const EntityPtr& e : entities) {
        if (e->collision_type == 0 || e->class_name != "Pivot") continue;
        e->TranslateEntity(rng.Next(-reach, reach), rng.Next(-reach, reach) * 0.3f,
                           rng.Next(-reach, reach), 1);
    }
}

TEST_F(CollisionPassTest, EveryPassEndsAsThePlainWalkOfEveryPair) {
    const Scene scenes[] = {
        {"a dense crowd crossing cells", 6, SphereRules, [](Rng& rng) { Crowd(rng, 220, 7, 2); },
         [](const std::vector<EntityPtr>& es, int, Rng& rng) { Wander(es, rng, 1.5f); }},
        {"targets teleporting in and out", 6, SphereRules,
         [](Rng& rng) {
             Crowd(rng, 60, 5, 1);
             for (int i = 0; i < 12; ++i) Ball(2, 0.6f, 0, 0, 400.0f + float(i));
         },
         [](const std::vector<EntityPtr>& es, int pass, Rng& rng) {
             Wander(es, rng, 1.0f);
             for (const EntityPtr& e : es) {
                 if (e->collision_type != 2) continue;
                 // Alternately far away and into the crowd, or across it in one jump.
                 const float far = pass % 2 == 0 ? 0.0f : rng.Next(-900, 900);
                 e->PositionEntity(rng.Next(-5, 5) + far, rng.Next(-1, 1), rng.Next(-5, 5), 1);
             }
         }},
        {"scaled targets, a big one and scaled parents", 5, SphereRules,
         [](Rng& rng) {
             Crowd(rng, 80, 6, 1);
             for (int i = 0; i < 10; ++i) {
                 EntityPtr t = Ball(2, 0.5f, rng.Next(-6, 6), 0, rng.Next(-6, 6));
                 t->ScaleEntity(rng.Next(-3, 3), rng.Next(0.5f, 2), rng.Next(-3, 3), 0);
             }
             Ball(2, 9.0f, 30, 0, 0);
             PivotPtr holder = TPivot::CreatePivot(nullptr);
             holder->ScaleEntity(4, 4, 4, 0);
             holder->PositionEntity(-3, 0, 3, 0);
             Ball(2, 0.4f, -3, 0, 3, holder);
         },
         [](const std::vector<EntityPtr>& es, int pass, Rng& rng) {
             Wander(es, rng, 1.2f);
             // The big one rolls through the crowd.
             for (const EntityPtr& e : es) {
                 if (e->radius_x == 9.0f) e->PositionEntity(30.0f - 12.0f * float(pass), 0, 0, 1);
             }
         }},
        {"targets hidden, untyped and back", 6, SphereRules,
         [](Rng& rng) { Crowd(rng, 120, 5, 1); },
         [](const std::vector<EntityPtr>& es, int pass, Rng& rng) {
             for (std::size_t i = 0; i < es.size(); i += 3) {
                 if ((i / 3 + std::size_t(pass)) % 3 == 0) {
                     es[i]->HideEntity();
                 } else {
                     es[i]->ShowEntity();
                 }
                 EntityType(*es[i], (i / 3 + std::size_t(pass)) % 4 == 1 ? 0 : 1, 0);
             }
             Wander(es, rng, 1.2f);
         }},
        {"movers added and freed between passes", 6, SphereRules,
         [](Rng& rng) { Crowd(rng, 70, 5, 1); },
         [](const std::vector<EntityPtr>& es, int pass, Rng& rng) {
             Wander(es, rng, 1.0f);
             if (pass % 2 == 1) {
                 es[std::size_t(rng.Below(int(es.size())))]->FreeEntity();
                 // New ones in the thick of it, some already moving into a neighbour.
                 for (int i = 0; i < 8; ++i) {
                     EntityPtr b = Ball(1 + i % 2, 0.5f, rng.Next(-5, 5), 0, rng.Next(-5, 5));
                     if (i % 3 == 0) ResetEntity(*b);
                     b->TranslateEntity(rng.Next(-1, 1), 0, rng.Next(-1, 1), 1);
                 }
             }
         }},
        {"sphere and mesh rules together", 6,
         [] {
             Collisions(1, 3, WORLDMESHCOLLISION, SLIDERESPONSE);
             SphereRules();
             Collisions(2, 1, SPHERECOLLISION, SLIDERESPONSE);
             Collisions(1, 4, LOCALMESHCOLLISION, SLIDERESPONSE);
         },
         [](Rng& rng) {
             // Walls at x = +-4 facing inward; the crowd is pushed against them.
             for (int side : {-1, 1}) {
                 MeshPtr m = TMesh::CreateMesh(nullptr);
                 const SurfaceRef s = m->CreateSurface(nullptr);
                 const float x = 4.0f * float(side);
                 const int a = s->AddVertex(x, -10, -10, 0, 0, 0);
                 const int b = s->AddVertex(x, 10, -10, 0, 0, 0);
                 const int c = s->AddVertex(x, 10, 10, 0, 0, 0);
                 const int d = s->AddVertex(x, -10, 10, 0, 0, 0);
                 if (side < 0) {
                     s->AddTriangle(a, b, c);
                     s->AddTriangle(a, c, d);
                 } else {
                     s->AddTriangle(c, b, a);
                     s->AddTriangle(d, c, a);
                 }
                 EntityType(*m, side < 0 ? 3 : 4, 0);
             }
             Crowd(rng, 60, 3.5f, 1);
             for (int i = 0; i < 20; ++i) Ball(2, 0.5f, rng.Next(-3, 3), 0, rng.Next(-3, 3));
         },
         [](const std::vector<EntityPtr>& es, int pass, Rng& rng) {
             for (const EntityPtr& e : es) {
                 if (e->class_name != "Pivot") continue;
                 const float push = pass % 2 == 0 ? 2.0f : -2.0f;
                 e->TranslateEntity(push + rng.Next(-0.5f, 0.5f), 0, rng.Next(-1, 1), 1);
             }
         }},
        {"children carried by sliding parents", 6,
         [] {
             // The wall first: a slide along it carries the children before the parent's
             // sphere rules meet them.
             Collisions(1, 3, WORLDMESHCOLLISION, SLIDERESPONSE);
             SphereRules();
         },
         [](Rng& rng) {
             Wall(3, TVector{-6, -5, -6}, TVector{-6, 5, -6}, TVector{6, 5, 6}, TVector{6, -5, 6});
             for (int i = 0; i < 50; ++i) {
                 // Children of both types, at an offset, after their parent in the list or
                 // (made first, given the parent later) ahead of it.
                 const float x = rng.Next(-5, 5), z = rng.Next(-5, 5);
                 EntityPtr early = i % 3 == 0 ? Ball(1 + i % 2, 0.4f, x + 1.1f, 0, z) : nullptr;
                 EntityPtr parent = Ball(1, 0.6f, x, 0, z);
                 if (early) {
                     early->EntityParent(parent, 1);
                 } else {
                     Ball(1 + i % 2, 0.4f, x + 1.1f, 0, z, parent);
                 }
             }
         },
         [](const std::vector<EntityPtr>& es, int, Rng& rng) {
             for (const EntityPtr& e : es) {
                 const float reach = e->GetParent() ? 0.3f : 2.5f;
                 e->TranslateEntity(rng.Next(-reach, reach), 0, rng.Next(-reach, reach), 1);
             }
         }},
        {"movers thrown sideways by what they slide along", 6,
         [] {
             SphereRules();
             Collisions(1, 3, WORLDMESHCOLLISION, SLIDERESPONSE);
         },
         [](Rng& rng) {
             // A big ball and a wall at 45 degrees turn fast movers aside, into a crowd that
             // comes after them in the list.
             Ball(2, 3.0f, 0, 0, 0);
             Wall(3, TVector{-4, -5, -13}, TVector{-4, 5, -13}, TVector{4, 5, -5},
                  TVector{4, -5, -5});
             // Each starts a little short of the ball or of the wall (the line x = z + 9).
             for (int i = 0; i < 40; ++i) {
                 const float z = i % 2 == 0 ? rng.Next(-2.5f, 2.5f) : rng.Next(-12, -6);
                 const float x = i % 2 == 0 ? -5.0f : z + 9.0f - rng.Next(0.8f, 2.0f);
                 Ball(1, 0.5f, x - rng.Next(0.0f, 1.0f), 0, z);
             }
             for (int i = 0; i < 150; ++i) {
                 Ball(1, 0.5f, rng.Next(-3, 10), rng.Next(-0.3f, 0.3f), rng.Next(-9, 9));
             }
         },
         [](const std::vector<EntityPtr>& es, int pass, Rng& rng) {
             for (std::size_t i = 0; i < es.size(); ++i) {
                 if (es[i]->class_name != "Pivot" || es[i]->radius_x != 0.5f) continue;
                 if (i < 42) {
                     es[i]->TranslateEntity(pass % 2 == 0 ? 4.0f : -4.0f, 0, rng.Next(-1, 1), 1);
                 } else {
                     es[i]->TranslateEntity(rng.Next(-0.4f, 0.4f), 0, rng.Next(-0.4f, 0.4f), 1);
                 }
             }
         }},
        {"values float cannot carry", 4, SphereRules,
         [](Rng& rng) {
             Crowd(rng, 40, 4, 1);
             const float inf = std::numeric_limits<float>::infinity();
             const float nan = std::numeric_limits<float>::quiet_NaN();
             Ball(2, 0.5f, nan, 0, 0);
             Ball(2, 0.5f, inf, 0, 0);
             Ball(2, 0.5f, 1e30f, 0, 1e30f);
             Ball(2, inf, 0, 0, 0);
             Ball(2, 1e30f, 0, 0, 0);
             // Tiny movers whose moves are refused, back to where they started.
             for (int i = 0; i < 6; ++i) Ball(1, 1e-6f, rng.Next(-4, 4), 0, rng.Next(-4, 4));
             Ball(1, 0.5f, nan, nan, nan);
         },
         [](const std::vector<EntityPtr>& es, int pass, Rng& rng) {
             Wander(es, rng, 1.0f);
             // One leaves float's range and comes back.
             const float inf = std::numeric_limits<float>::infinity();
             es[3]->PositionEntity(pass == 1 ? inf : 0.0f, 0, 0, 1);
         }},
    };
    for (const Scene& scene : scenes) ExpectSameAsThePlainWalk(scene, 20);
}

TEST_F(CollisionPassTest, FarEntitiesChangeTheCellsButNotTheResults) {
    // The same crowd alone and with idle crowds far away of other sizes (the cells the grid
    // takes and where they start change): its outcome is the same to the bit.
    const auto run = [](int far_groups) {
        TEntity::entity_list = CreateList<EntityPtr>();
        ClearCollisions();
        SphereRules();
        Rng rng{99u};
        Crowd(rng, 150, 6, 1.5f);
        const std::size_t crowd = TEntity::entity_list->ToVector().size();
        Rng far{5u};
        for (int g = 0; g < far_groups; ++g) {
            for (int i = 0; i < 200; ++i) {
                Ball(1 + i % 2, 0.05f + 3.0f * float(g), 5000.0f * float(g + 1) + far.Next(0, 40),
                     far.Next(0, 40), far.Next(-3000, -2000));
            }
        }
        std::vector<std::vector<Outcome>> passes;
        for (int pass = 0; pass < 5; ++pass) {
            const std::vector<EntityPtr> es = TEntity::entity_list->ToVector();
            for (std::size_t i = 0; i < es.size(); ++i) {
                if (i < crowd) {
                    es[i]->TranslateEntity(rng.Next(-1.5f, 1.5f), rng.Next(-0.5f, 0.5f),
                                           rng.Next(-1.5f, 1.5f), 1);
                } else {
                    es[i]->TranslateEntity(far.Next(-0.2f, 0.2f), 0, far.Next(-0.2f, 0.2f), 1);
                }
            }
            TCollision::UpdateCollisions();
            std::vector<Outcome> all = Outcomes();
            all.resize(crowd);
            passes.push_back(all);
        }
        return passes;
    };
    const auto alone = run(0);
    int impacts = 0;
    for (const auto& pass : alone) {
        for (const Outcome& o : pass) impacts += int(o.values[6]);
    }
    EXPECT_GT(impacts, 50);
    for (int groups : {1, 2}) {
        const auto with_far = run(groups);
        for (std::size_t p = 0; p < alone.size(); ++p) {
            for (std::size_t i = 0; i < alone[p].size(); ++i) {
                ASSERT_EQ(with_far[p][i], alone[p][i])
                    << groups << " far groups, pass " << p << ", entity " << i << ": "
                    << with_far[p][i].text << " alone " << alone[p][i].text;
            }
        }
    }
}

TEST_F(CollisionPassTest, TheGridNamesEveryTargetWithinReachOfTheBoxTest) {
    // Every source against every target: where the box test of a method 1 move passes, the
    // target is among the source's candidates. Crowds near and far out, where float spacing is
    // coarse, and pairs a few units of float resolution either side of touching along an axis,
    // where the box test's rounding decides.
    Collisions(1, 1, SPHERECOLLISION, SLIDERESPONSE);
    Rng rng{31u};
    int in_reach = 0, rounded_in = 0;
    for (float at : {0.0f, 700.0f, 3000.5f, -60000.0f}) {
        TEntity::entity_list = CreateList<EntityPtr>();
        for (int i = 0; i < 120; ++i) {
            EntityPtr e = Ball(1, rng.Next(0.2f, 1.5f), at + rng.Next(-8, 8), rng.Next(-2, 2),
                               rng.Next(-8, 8));
            ResetEntity(*e);
            if (i % 5 == 0) e->ScaleEntity(rng.Next(-2, 2), rng.Next(0.5f, 2), 1, 0);
            e->TranslateEntity(rng.Next(-2, 2), rng.Next(-1, 1), rng.Next(-2, 2), 1);
        }
        // Pairs on the edge: the target's centre the summed radii (give or take a few units
        // of float spacing) beyond the source's swept end, on one axis.
        for (int i = 0; i < 200; ++i) {
            const int axis = i % 3;
            const float rs = rng.Next(0.01f, 2.0f), rt = rng.Next(0.01f, 2.0f);
            float p[3] = {at, 0, 0};
            EntityPtr src = Ball(1, rs, p[0], p[1], p[2]);
            ResetEntity(*src);
            const float move = rng.Next(-3, 3);
            p[axis] += move;
            src->PositionEntity(p[0], p[1], p[2], 1);
            float q[3] = {p[0], p[1], p[2]};
            const float reach = std::max(p[axis], p[axis] - move) + (rs + rt);
            q[axis] = reach;
            for (int step = rng.Below(9) - 4; step < 0; ++step) {
                q[axis] = std::nextafter(q[axis], -1e30f);
            }
            for (int step = rng.Below(9) - 4; step > 0; --step) {
                q[axis] = std::nextafter(q[axis], 1e30f);
            }
            EntityPtr tgt = Ball(1, rt, q[0], q[1], q[2]);
            ResetEntity(*tgt);
        }
        const std::vector<EntityPtr> es = TEntity::entity_list->ToVector();
        CollisionBroadPhase broad;
        broad.Begin(es, TCollision::list->ToVector());
        std::vector<int> candidates;
        for (std::size_t i = 0; i < es.size(); ++i) {
            const TEntity& s = *es[i];
            const TVector radii{std::fabs(s.radius_x), std::fabs(s.radius_y),
                                std::fabs(s.radius_z)};
            broad.Candidates(int(i), radii, 1, -1, candidates);
            for (std::size_t j = 0; j < es.size(); ++j) {
                if (j == i) continue;
                const TVector target_radii = TCollision::TargetRadii(*es[j]);
                if (!TCollision::EllipsoidInReach(s, radii, *es[j], target_radii)) continue;
                ++in_reach;
                // In reach only by the rounding of float arithmetic: exactly, the centre lies
                // beyond the padded box on some axis.
                const double c[3] = {es[j]->EntityX(1), es[j]->EntityY(1), es[j]->EntityZ(1)};
                const double o[3] = {s.old_x, s.old_y, s.old_z};
                const double n[3] = {s.EntityX(1), s.EntityY(1), s.EntityZ(1)};
                const double pad[3] = {double(radii.x) + target_radii.x,
                                       double(radii.y) + target_radii.y,
                                       double(radii.z) + target_radii.z};
                for (int k = 0; k < 3; ++k) {
                    if (c[k] > std::max(o[k], n[k]) + pad[k] ||
                        c[k] < std::min(o[k], n[k]) - pad[k]) {
                        ++rounded_in;
                        break;
                    }
                }
                EXPECT_TRUE(std::binary_search(candidates.begin(), candidates.end(), int(j)))
                    << "at " << at << ": source " << i << " misses target " << j;
            }
        }
    }
    EXPECT_GT(in_reach, 1000);
    EXPECT_GT(rounded_in, 10) << "the edge pairs must reach float's rounding";
}

} // namespace
