// Draws Dear ImGui's draw lists with SDL_Renderer: one font texture, and
// every draw command as clipped, textured triangles.
#include <imgui.h>

#include "platform/sdl/sdl_window.h"

namespace plat {
namespace sdl {
namespace {

SDL_Texture* gFontTexture = nullptr;  // the ImGui font atlas (owned here)

}  // namespace

bool rendererInit(SDL_Renderer* renderer) {
  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererName = "lumora_sdl_renderer";
  // Draw lists may exceed 64k vertices only with this flag and 32-bit indexes;
  // with 16-bit indexes the offsets below keep each command in range.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  gFontTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (gFontTexture == nullptr) return false;
  SDL_UpdateTexture(gFontTexture, nullptr, pixels, width * 4);
  SDL_SetTextureBlendMode(gFontTexture, SDL_BLENDMODE_BLEND);
  // Linear filtering would blur the small menu glyphs.
  SDL_SetTextureScaleMode(gFontTexture, SDL_ScaleModeNearest);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(gFontTexture));
  return true;
}

void rendererShutdown() {
  if (gFontTexture != nullptr) SDL_DestroyTexture(gFontTexture);
  gFontTexture = nullptr;
  if (ImGui::GetCurrentContext() != nullptr) ImGui::GetIO().Fonts->SetTexID(nullptr);
}

void renderDrawData(SDL_Renderer* renderer) {
  ImDrawData* data = ImGui::GetDrawData();
  if (data == nullptr || data->CmdListsCount == 0) return;
  const ImVec2 origin = data->DisplayPos;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    const ImDrawVert* vertices = list->VtxBuffer.Data;
    const ImDrawIdx* indexes = list->IdxBuffer.Data;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr) {
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      SDL_Rect clip{int(cmd.ClipRect.x - origin.x), int(cmd.ClipRect.y - origin.y),
                    int(cmd.ClipRect.z - cmd.ClipRect.x), int(cmd.ClipRect.w - cmd.ClipRect.y)};
      if (clip.w <= 0 || clip.h <= 0) continue;
      SDL_RenderSetClipRect(renderer, &clip);
      const ImDrawVert* first = vertices + cmd.VtxOffset;
      // ImDrawVert colours are RGBA bytes, the layout of SDL_Color.
      SDL_RenderGeometryRaw(renderer, static_cast<SDL_Texture*>(cmd.GetTexID()), &first->pos.x, sizeof(ImDrawVert),
                            reinterpret_cast<const SDL_Color*>(&first->col), sizeof(ImDrawVert), &first->uv.x,
                            sizeof(ImDrawVert), list->VtxBuffer.Size - int(cmd.VtxOffset), indexes + cmd.IdxOffset,
                            int(cmd.ElemCount), sizeof(ImDrawIdx));
    }
  }
  SDL_RenderSetClipRect(renderer, nullptr);
}

}  // namespace sdl
}  // namespace plat
