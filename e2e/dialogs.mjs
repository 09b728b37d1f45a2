// The shell's open and save dialogs answered at the seam: the page's calls to
// them return window.__nextPath (null: cancelled) instead of opening a dialog.
export const stubDialogs = `
  if (!window.__dialogStubbed) {
    window.__dialogStubbed = true;
    const real = window.fetch.bind(window);
    const asked = ['open', 'save'].map((n) => '/ipc/' + encodeURIComponent('plugin:dialog|' + n));
    window.fetch = async (url, init) => {
      if (!asked.includes(String(url))) return real(url, init);
      return new Response(JSON.stringify(window.__nextPath ?? null), { headers: { 'Content-Type': 'application/json' } });
    };
  }
  return true;`;

export const answerDialog = (app, path) => app.execute("window.__nextPath = arguments[0]; return true;", [path]);
