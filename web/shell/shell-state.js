// What the shell's parts share: the frame state the program last sent, where the pointer
// was (a popup menu opens there), and the text last put on the clipboard.

export const state = { page: -1, busy: false, scrollbars: true, inTray: false };
export const pointer = { x: 80, y: 80 };
export const clipboard = { lastCopied: null };

export function setPointer(x, y) {
  pointer.x = x;
  pointer.y = y;
}
