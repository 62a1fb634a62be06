/*
 * Joins the editor to the console: it feeds the pending keys without drawing, then draws, polls
 * the status callback and feeds typed keys until Feed returns a result.
 */
#include "editor/edit_pass.h"

namespace scv::editor {

int EditPass(platform::Console& con, Editor& editor, std::span<const int> pending, const PassSettings& settings) {
  const auto show = [&] {
    editor.Draw(con.screen());
    con.set_cursor(editor.Cursor());
  };
  // The console hooks last as long as the pass, however it ends.
  struct ConsoleHooks {
    EditorHooks& hooks;
    // Both hooks capture this call's references and locals, so they must be gone before the
    // function returns, by an exception too.
    ~ConsoleHooks() {
      hooks.key_waiting = nullptr;
      hooks.show_now = nullptr;
    }
  } console_hooks{editor.hooks()};
  console_hooks.hooks.key_waiting = [&con] { return con.KeyPressed(); };
  console_hooks.hooks.show_now = [&] {
    show();
    con.Present();
  };
  return [&]() -> int {
    for (int key : pending)
      if (auto end = editor.Feed(key)) return *end;
    show();
    for (;;) {
      if (settings.status) settings.status(1, settings.shift_state ? settings.shift_state() : 0);
      const auto key = con.ReadKeyFor(settings.idle_ms);
      if (!key) continue;
      if (auto end = editor.Feed(*key)) return *end;
      show();
    }
  }();
}

}  // namespace scv::editor
