// The render pipeline: RenderWorld and its anti-aliased form, one camera pass, distance fading
// and the ordering of the render list.
#include "engine/render/render.h"
#include "engine/engine_state.h"
#include "engine/global.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/sprite.h"
#include "engine/render/mesh_draw.h"
#include "engine/render/render_order.h"
#include "engine/scene/camera.h"
#include "engine/scene/entity.h"
#include "engine/scene/light.h"
#include "engine/texture/texture.h"
#include "platform/display.h"
#include "platform/error.h"
#include "platform/for_engine.h"
#include "platform/gl_state.h"
#include "platform/image2d.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Calls fn for every camera of the camera list that is not hidden, in list order.
template <class Fn> void forEachShownCamera(Fn fn) {
    if (!TCamera::cam_list) return;
    for (const EntityPtr& e : *TCamera::cam_list) {
        CameraPtr cam = std::dynamic_pointer_cast<TCamera>(e);
        if (!cam || cam->EntityHidden() == 1) continue;
        fn(cam);
    }
}

// Every camera of the camera list that is not hidden gets its pass, in list order; target_y as
// for TCamera::Update.
void renderCameras(int target_y = 0) {
    forEachShownCamera([target_y](const CameraPtr& cam) { RenderCamera(cam, target_y); });
}

// Buffers of the display's size in framebuffer objects, made on first use and made again when
// the display's size or GL context changes. A derived class makes its names in make() through
// the new* helpers, which keep them for release.
class DisplaySizedBuffers {
  public:
    virtual ~DisplaySizedBuffers() = default;

  protected:
    int width_ = 0, height_ = 0;

    // True when the buffers are there and complete; makes them first when needed.
    bool Ready() {
        const unsigned context = GraphicsContextId();
        if (context == 0 || !glstate::Capabilities().framebufferObjects) return false;
        if (context != context_) {
            // Names of a closed display died with its context.
            forget();
            context_ = context;
        } else if (width_ != GraphicsWidth() || height_ != GraphicsHeight()) {
            release();
        }
        if (!tried_) {
            tried_ = true;
            width_ = GraphicsWidth();
            height_ = GraphicsHeight();
            usable_ = width_ > 0 && height_ > 0 && make();
        }
        return usable_;
    }

    // Makes the buffers (the display's size is in width_ and height_); true when complete.
    virtual bool make() = 0;

    // A framebuffer object, bound for reading and drawing when it returns.
    GLuint newFramebuffer() {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        framebuffers_.push_back(fbo);
        glstate::BindFramebuffer(GL_FRAMEBUFFER, fbo);
        return fbo;
    }
    GLuint newRenderbuffer(GLenum format) {
        GLuint name = 0;
        GLint previous = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
        glGenRenderbuffers(1, &name);
        renderbuffers_.push_back(name);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        glRenderbufferStorage(GL_RENDERBUFFER, format, width_, height_);
        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previous));
        return name;
    }
    // A 2D texture of the display's size read texel for texel (nearest, clamped).
    GLuint newTexture(GLenum format) {
        GLuint name = 0;
        glPushAttrib(GL_TEXTURE_BIT); // the binding below is put back
        glGenTextures(1, &name);
        textures_.push_back(name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glPopAttrib();
        return name;
    }

  private:
    unsigned context_ = 0;
    bool tried_ = false, usable_ = false;
    std::vector<GLuint> framebuffers_, renderbuffers_, textures_;

    void forget() {
        framebuffers_.clear();
        renderbuffers_.clear();
        textures_.clear();
        tried_ = usable_ = false;
        width_ = height_ = 0;
    }
    void release() {
        if (!framebuffers_.empty())
            glstate::DeleteFramebuffers(GLsizei(framebuffers_.size()), framebuffers_.data());
        if (!renderbuffers_.empty())
            glDeleteRenderbuffers(GLsizei(renderbuffers_.size()), renderbuffers_.data());
        if (!textures_.empty())
            glstate::DeleteTextures(GLsizei(textures_.size()), textures_.data());
        forget();
    }
};

// Whether the framebuffer bound for drawing is complete; says once where it is not.
bool complete(const char* what) {
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    DebugLog(std::string("Render: ") + what);
    return false;
}

// Copies the whole display-sized colour (and, with depth, depth) buffer of one framebuffer
// into another's.
void blitWhole(GLuint from, GLenum read_buffer, GLuint to, GLenum draw_buffer, int width,
               int height, bool depth) {
    glstate::BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glstate::ReadBuffer(read_buffer);
    glstate::BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glstate::DrawBuffer(draw_buffer);
    const GLbitfield buffers = GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, buffers, GL_NEAREST);
}

// The frame as it stood when an anti-aliased render began (colour, and depth where the display's
// depth buffer has the 24 bits a renderbuffer can match), in a framebuffer object of the
// display's size. Each jittered pass after the first starts from it again, so every pass draws
// over what a plain frame draws over: a background the cameras keep (no colour clear) and
// translucent surfaces blend over it once per pass, not over the passes before.
class KeptFrame : DisplaySizedBuffers {
  public:
    // Copies the frame being drawn into the keeper; false when it cannot be kept (no
    // framebuffer objects or blits, or a keeper GL refuses).
    bool Keep() {
        if (!Ready()) return false;
        const glstate::Framebuffers target = glstate::CurrentFramebuffers();
        glstate::FramebufferCopy saved;
        blitWhole(target.draw, target.drawBuffer, fbo_, GL_COLOR_ATTACHMENT0, width_, height_,
                  depth_ != 0);
        return true;
    }
    // Copies the kept frame back into the framebuffer being drawn.
    void Restore() {
        const glstate::Framebuffers target = glstate::CurrentFramebuffers();
        glstate::FramebufferCopy saved;
        blitWhole(fbo_, GL_COLOR_ATTACHMENT0, target.draw, target.drawBuffer, width_, height_,
                  depth_ != 0);
    }

  private:
    GLuint fbo_ = 0, depth_ = 0;

    bool make() override {
        GLint depth_bits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
        const GLuint colour = newRenderbuffer(GL_RGBA8);
        depth_ = depth_bits == 24 ? newRenderbuffer(GL_DEPTH_COMPONENT24) : 0;
        glstate::FramebufferCopy saved;
        fbo_ = newFramebuffer();
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        if (depth_)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        return complete("the anti-aliased frame cannot be kept between passes");
    }
};

// Draws the texture over the whole framebuffer bound for drawing, texel for pixel, multiplied by
// `weight` and added to what is there (add) or in place of it. All the GL state it sets is put
// back by the pops at its end, so the GL state record stays right.
void drawWhole(GLuint texture, float weight, bool add, int width, int height) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    const int units = glstate::Capabilities().textureUnits;
    for (int unit = units - 1; unit >= 0; --unit) {
        if (glstate::Capabilities().multitexture) glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        for (GLenum cap : std::initializer_list<GLenum>{
                 GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_GEN_S,
                 GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
            glDisable(cap);
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    std::optional<glstate::IdentityMatrices> matrices(std::in_place);
    glViewport(0, 0, width, height);
    for (GLenum cap : std::initializer_list<GLenum>{
             GL_LIGHTING, GL_FOG, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE,
             GL_ALPHA_TEST, GL_COLOR_SUM, GL_COLOR_LOGIC_OP, GL_DITHER, GL_COLOR_MATERIAL})
        glDisable(cap);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (add) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE);
    } else {
        glDisable(GL_BLEND);
    }
    glColor4f(weight, weight, weight, weight);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    matrices.reset();
    glPopAttrib();
}

// The sum of the anti-aliased passes, kept with 16 bits a channel so that n passes weighted 1/n
// add up to their average within rounding: each pass is copied from the frame being drawn into
// a texture and drawn over the sum, weighted, with additive blending; the average is then drawn
// back over the frame. Unlike the display's accumulation buffer it never passes through the
// colour buffer's encoding (an sRGB colour buffer is read and written as stored).
class PassSum : DisplaySizedBuffers {
  public:
    // Empties the sum; false when the display cannot hold one.
    bool Start() {
        if (!Ready()) return false;
        const float none[4] = {0, 0, 0, 0};
        glstate::ClearColourBuffer(sum_fbo_, GL_COLOR_ATTACHMENT0, none);
        return true;
    }
    // Adds the frame being drawn, weighted.
    void Add(float weight) {
        const glstate::Framebuffers target = glstate::CurrentFramebuffers();
        glstate::FramebufferCopy saved;
        blitWhole(target.draw, target.drawBuffer, pass_fbo_, GL_COLOR_ATTACHMENT0, width_, height_,
                  false);
        glstate::BindFramebuffer(GL_DRAW_FRAMEBUFFER, sum_fbo_);
        glstate::DrawBuffer(GL_COLOR_ATTACHMENT0);
        drawWhole(pass_, weight, true, width_, height_);
    }
    // Writes the sum over the frame being drawn.
    void Return() {
        const glstate::Framebuffers target = glstate::CurrentFramebuffers();
        glstate::FramebufferCopy saved;
        glstate::BindFramebuffer(GL_DRAW_FRAMEBUFFER, target.draw);
        glstate::DrawBuffer(target.drawBuffer);
        drawWhole(sum_, 1.0f, false, width_, height_);
    }

  private:
    GLuint pass_ = 0, sum_ = 0, pass_fbo_ = 0, sum_fbo_ = 0;

    bool make() override {
        pass_ = newTexture(GL_RGBA8);
        sum_ = newTexture(GL_RGBA16);
        glstate::FramebufferCopy saved;
        pass_fbo_ = newFramebuffer();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pass_, 0);
        if (!complete("an anti-aliased pass cannot be copied into a texture")) return false;
        sum_fbo_ = newFramebuffer();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sum_, 0);
        GLint bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &bits);
        if (bits < 16) {
            DebugLog("Render: the anti-aliased passes cannot be summed with 16 bits a channel");
            return false;
        }
        return complete("the anti-aliased passes cannot be summed in a texture");
    }
};

} // namespace

// The anti-aliased render's framebuffers; they live in the engine state beside the display's
// context, whose names they are.
struct RenderBuffers {
    KeptFrame kept_frame;
    PassSum pass_sum;
};

void RenderBuffersFree::operator()(RenderBuffers* buffers) const {
    delete buffers;
}

namespace {

RenderBuffers& renderBuffers() {
    auto& buffers = engineState.kept.render_buffers;
    if (!buffers) buffers.reset(new RenderBuffers);
    return *buffers;
}

// Runs an accumulation-buffer step over the whole display: the camera passes leave the scissor
// test on with the last camera's viewport, which would limit the step to that rectangle.
template <class Step> void overWholeDisplay(Step step) {
    const bool scissor = glstate::Enabled(GL_SCISSOR_TEST);
    glstate::Enable(GL_SCISSOR_TEST, false);
    step();
    glstate::Enable(GL_SCISSOR_TEST, scissor);
}

// The storage of the pass under way; a pass started inside another (none does today) takes
// storage of its own.
PassOrder& passStorage = engineState.world.held.pass_storage;
bool& passStorageBusy = engineState.world.counters.pass_storage_busy;

bool opaqueInList(const TMesh& m) {
    return m.order == 0 && m.alpha_order <= 0.0f;
}

// The render list that RenderListAdd builds from `shown`, built by sorting each of its four
// runs: positive orders (highest first, the newest first among equals), opaque meshes of order
// 0 (the newest first), translucent ones (far to near, the oldest first among equals) and
// negative orders (highest first, the oldest first among equals). Where RenderListAdd's walks
// would not keep to those runs (a translucent mesh of positive order, which a translucent mesh
// of order 0 may pass, or a distance that is not a number) the list is built by RenderListAdd
// itself.
void renderListOrder(PassOrder& o) {
    bool runs = true;
    for (const TMesh* m : o.shown) {
        if ((m->order > 0 && m->alpha_order > 0.0f) || m->alpha_order != m->alpha_order) {
            runs = false;
            break;
        }
    }
    if (!runs) {
        TList<MeshPtr> list;
        for (TMesh* m : o.shown)
            RenderListAdd(std::static_pointer_cast<TMesh>(m->shared_from_this()), list);
        list.ForEachWhileUnchanged([&o](const MeshPtr& m) { o.drawn.push_back(m.get()); });
        return;
    }
    const auto byOrder = [&o](bool positive) {
        o.by_order.clear();
        for (TMesh* m : o.shown)
            if (positive ? m->order > 0 : m->order < 0) o.by_order.emplace_back(m->order, m);
        // Newest first among equal positive orders.
        if (positive) std::reverse(o.by_order.begin(), o.by_order.end());
        std::stable_sort(o.by_order.begin(), o.by_order.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& entry : o.by_order) o.drawn.push_back(entry.second);
    };
    byOrder(true);
    const std::size_t opaque_start = o.drawn.size();
    for (TMesh* m : o.shown)
        if (m->order == 0 && opaqueInList(*m)) o.drawn.push_back(m);
    std::reverse(o.drawn.begin() + std::ptrdiff_t(opaque_start), o.drawn.end());
    o.by_key.clear();
    for (TMesh* m : o.shown)
        if (m->order == 0 && !opaqueInList(*m)) o.by_key.emplace_back(m->alpha_order, m);
    std::stable_sort(o.by_key.begin(), o.by_key.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : o.by_key) o.drawn.push_back(entry.second);
    byOrder(false);
}

// The render list's opaque meshes (order 0, not translucent), which sit together between the
// meshes ordered first and the translucent ones, put nearest first: the depth test then rejects
// the pixels of meshes hidden behind others before they are shaded. The depth test decides
// between them, so their order shows only where faces of two opaque meshes lie at the same
// depth: there the one drawn last (now the one whose origin is farther) keeps the pixel.
void nearestOpaqueFirst(const TCamera& cam, PassOrder& o) {
    const auto opaque = [](const TMesh* m) { return opaqueInList(*m); };
    const auto first = std::find_if(o.drawn.begin(), o.drawn.end(), opaque);
    const auto last = std::find_if_not(first, o.drawn.end(), opaque);
    if (last - first < 2) return;
    o.by_key.clear();
    for (auto it = first; it != last; ++it)
        o.by_key.emplace_back(cam.EntityDistanceSquared(**it), *it);
    std::stable_sort(o.by_key.begin(), o.by_key.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = first; it != last; ++it) *it = o.by_key[std::size_t(it - first)].second;
}

} // namespace

int RenderWorldPass() {
    if (!GraphicsOpen() || !TGlobal::StateSaved()) return 0;
    if (TGlobal::AntiAliasing()) return RenderWorldPassAA();
    renderCameras();
    return 0;
}

int RenderWorldPassAA() {
    if (!GraphicsOpen() || !TGlobal::StateSaved()) return 0;
    const int samples = TGlobal::ACSIZE;
    RenderBuffers& buffers = renderBuffers();
    KeptFrame& keptFrame = buffers.kept_frame;
    PassSum& passSum = buffers.pass_sum;
    const bool summed = samples > 0 && samples <= 16 && passSum.Start();
    if (!summed && (samples <= 0 || samples > 16 || !glstate::Capabilities().accumBuffer)) {
        if (samples > 0 && samples <= 16)
            Warning("AntiAlias: this display can neither sum the passes in a texture nor "
                    "accumulate them exactly; frames are drawn without anti-aliasing");
        renderCameras();
        return 0;
    }
    if (!summed) overWholeDisplay([] { glClear(GL_ACCUM_BUFFER_BIT); });
    const float weight = 1.0f / float(samples);
    const bool kept = samples > 1 && keptFrame.Keep();
    for (TGlobal::jitter = 0; TGlobal::jitter < samples; ++TGlobal::jitter) {
        if (TGlobal::jitter > 0 && kept) keptFrame.Restore();
        renderCameras();
        if (summed)
            passSum.Add(weight);
        else
            overWholeDisplay([weight] { glAccum(GL_ACCUM, weight); });
    }
    TGlobal::jitter = 0;
    if (summed)
        passSum.Return();
    else
        overWholeDisplay([] { glAccum(GL_RETURN, 1.0f); });
    // The cameras' matrices, viewports and planes as a plain frame leaves them.
    forEachShownCamera([](const CameraPtr& cam) { cam->SettleView(0); });
    glFlush();
    return 0;
}

int RenderWorldPassToCubeTex(const TextureRef& texture) {
    if (!texture || !texture->cube_map || texture->cube_face < 0 || texture->cube_face > 5 ||
        !GraphicsOpen() || !TGlobal::StateSaved())
        return 0;
    const GLuint previous = glstate::CurrentFramebuffers().draw;
    if (TGlobal::AntiAliasing() || !texture->DrawIntoCubeFace()) {
        glstate::BindFramebuffer(GL_FRAMEBUFFER, previous);
        RenderWorldPass();
        texture->BackBufferToCubeTex(0);
        return 0;
    }
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // The faces' alpha stays 1, as a copy from a display without alpha reads it.
    if (!glstate::Capabilities().alphaBuffer) glColorMask(mask[0], mask[1], mask[2], GL_FALSE);
    renderCameras(GraphicsHeight() - texture->height);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glstate::BindFramebuffer(GL_FRAMEBUFFER, previous);
    return 0;
}

int RenderCamera(const CameraPtr& cam, int target_y) {
    if (!cam) return 0;
    cam->Update(target_y);
    if (TLight::light_list) {
        for (const LightPtr& light : *TLight::light_list) {
            if (light) light->Update();
        }
    }
    PassOrder own;
    PassOrder& o = passStorageBusy ? own : passStorage;
    const bool took_storage = !passStorageBusy;
    passStorageBusy = true;
    o.Clear();
    if (TEntity::entity_list) {
        // Nothing below adds or removes entities.
        TEntity::entity_list->ForEachWhileUnchanged([&](const EntityPtr& e) {
            TMesh* mesh = e ? e->AsMesh() : nullptr;
            if (!mesh || mesh->EntityHidden() == 1) return;
            mesh->GetBounds();
            // Any positive frustum value means some part of the mesh is inside: it is drawn (a
            // value that is not a number is culled).
            const float in_frustum = cam->EntityInFrustum(e);
            if (!(in_frustum > 0.0f)) return;
            if (mesh->auto_fade == 1) AutoFade(cam, e);
            mesh->alpha_order =
                mesh->Alpha(nullptr) != 0 ? cam->EntityDistanceSquared(*mesh) : 0.0f;
            o.shown.push_back(mesh);
        });
    }
    renderListOrder(o);
    TSprite::UpdateSprites(cam, o.drawn);
    nearestOpaqueFirst(*cam, o);
    // A scissored pass leaves out the meshes that lie wholly outside the box: they would draw
    // nothing. The order of the others is the one worked out above for all.
    if (cam->scissored)
        std::erase_if(o.drawn,
                      [&cam](const TMesh* m) { return !cam->SphereInScissor(m->CullSphere()); });
    {
        MeshDrawPass pass;
        const std::size_t n = o.drawn.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 2 < n) MeshDrawPass::Prefetch(*o.drawn[i + 2], 0);
            if (i + 1 < n) MeshDrawPass::Prefetch(*o.drawn[i + 1], 1);
            o.drawn[i]->Update();
        }
    }
    o.Clear();
    if (took_storage) passStorageBusy = false;
    return 0;
}

int AutoFade(const CameraPtr& cam, const EntityPtr& ent) {
    if (!cam || !ent) return 0;
    const float d = cam->EntityDistance(ent);
    if (d > ent->fade_near && d < ent->fade_far) {
        ent->fade_alpha = (d - ent->fade_near) / (ent->fade_far - ent->fade_near);
    } else if (d <= ent->fade_near) {
        ent->fade_alpha = 0.0f;
    } else {
        ent->fade_alpha = 1.0f;
    }
    return 0;
}

int RenderListAdd(const MeshPtr& mesh, TList<MeshPtr>& list) {
    if (!mesh) return 0;
    using LinkRef = TList<MeshPtr>::LinkRef;
    const int order = mesh->order;
    if (order > 0) {
        // Before the first entry of an equal or lower order.
        LinkRef link = list.FirstLink();
        while (link && link->Value()->order > order) link = link->NextLink();
        list.InsertBeforeLink(mesh, link);
    } else if (order < 0) {
        // After the last entry of an equal or higher order.
        LinkRef link = list.LastLink();
        while (link && link->Value()->order < order) link = link->PrevLink();
        list.InsertAfterLink(mesh, link);
    } else if (mesh->alpha_order <= 0.0f) {
        // Opaque: before the first entry of order 0 or below.
        LinkRef link = list.FirstLink();
        while (link && link->Value()->order > 0) link = link->NextLink();
        list.InsertBeforeLink(mesh, link);
    } else {
        // Translucent: from the back, past the negative orders, after the first entry that is
        // opaque or not nearer.
        LinkRef link = list.LastLink();
        while (link) {
            const TMesh& m = *link->Value();
            if (m.order >= 0 && (m.alpha_order >= mesh->alpha_order || m.alpha_order == 0.0f))
                break;
            link = link->PrevLink();
        }
        list.InsertAfterLink(mesh, link);
    }
    return 0;
}

std::vector<TMesh*> RenderListOrder(std::span<TMesh* const> meshes) {
    PassOrder o;
    o.shown.assign(meshes.begin(), meshes.end());
    renderListOrder(o);
    return std::move(o.drawn);
}
