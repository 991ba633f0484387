// Hooks for the browser tests.
import { post } from './transport.js';
import { state, clipboard } from './shell-state.js';
import { navigate, versions } from './view-frame.js';

export function installTestHooks() {
  window.__phonaria = {
    reportVisibility: (hidden) => post('/visibility', { hidden }),
    navigate: (address, postData) => navigate(address, postData),
    state: () => ({ ...state, ...versions() }),
    lastCopied: () => clipboard.lastCopied,
  };
}
