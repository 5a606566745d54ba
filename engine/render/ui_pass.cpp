/*
 * Uploads a batch of triangles on each draw call and renders it one texture at a time. init links
 * the program and records the vertex layout in a vertex array, draw refills both buffers and walks
 * the batch's draws, each a range of one shared index buffer, and release zeroes the object names.
 * draw needs an init that returned true.
 */
#include "engine/render/ui_pass.h"

#include <cstddef>
#include <cstdint>

#include "engine/render/gl_util.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/render/ui_batch.h"

namespace eng {

bool UiPass::init(std::string& error) {
  prog_ = link_files("ui.vert", "ui.frag", error);
  if (!prog_) return false;
  u_screen_ = glGetUniformLocation(prog_, "u_screen");
  u_tex_ = glGetUniformLocation(prog_, "u_tex");
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glGenBuffers(1, &ibo_);
  // The vertex array remembers this binding, so it has to be bound already.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  // Reads three floats from shine_center on, so those must stay adjacent in UiVertex.
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(UiVertex, shine_center)));
  glBindVertexArray(0);
  return true;
}

void UiPass::release() {
  GLuint bufs[] = {vbo_, ibo_};
  // GL ignores buffer name 0, so this also holds after a failed init.
  glDeleteBuffers(2, bufs);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (prog_) glDeleteProgram(prog_);
  prog_ = vao_ = vbo_ = ibo_ = 0;
}

void UiPass::draw(const UiBatch& batch, int width, int height, TextureCache& textures, RenderStats& stats) {
  if (batch.indices.empty()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // Alpha takes GL_ONE so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 = 1,
  // where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(prog_);
  glUniform2f(u_screen_, static_cast<float>(width), static_cast<float>(height));
  glUniform1i(u_tex_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.vertices.size() * sizeof(UiVertex)),
               batch.vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.indices.size() * sizeof(std::uint32_t)),
               batch.indices.data(), GL_STREAM_DRAW);
  for (const UiDraw& d : batch.draws) {
    if (d.index_count == 0) continue;
    glBindTexture(GL_TEXTURE_2D, textures.sprite(d.texture));
    // The last argument is a byte offset into the bound index buffer: first_index 6 starts at byte
    // 24.
    glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(d.index_count), GL_UNSIGNED_INT,
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(d.first_index) * sizeof(std::uint32_t)));
    ++stats.ui_draws;
  }
}

}  // namespace eng
