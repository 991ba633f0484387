// Message boxes: the program's (answered to the program) and the file dialog's own small
// boxes (answered to the dialog).
import { el, picture } from './dom.js';
import { answer } from './transport.js';
import { modals, windowEl } from './modal-window.js';

// The program's own pictures: a desktop without an emoji font shows emoji as empty boxes.
const ICONS = { information: '/res/icons/information.png', question: '/res/icons/question.png', warning: '/res/icons/warning.png' };
// Each button answers its name.
const BUTTONS = {
  ok: [['ok', '确定']],
  okcancel: [['ok', '确定'], ['cancel', '取消']],
  yesno: [['yes', '是(Y)'], ['no', '否(N)']],
  abortretryignore: [['abort', '中止(A)'], ['retry', '重试(R)'], ['ignore', '忽略(I)']],
};

function messageContent(m) {
  const content = el('div', 'content');
  const icon = el('div', 'icon');
  if (Object.hasOwn(ICONS, m.icon)) icon.append(picture(ICONS[m.icon]));
  icon.dataset.icon = m.icon;
  content.append(icon, el('div', 'text', String(m.text).replace(/\r\n|\r/g, '\n')));
  return content;
}

export function showMsgbox(m) {
  const { overlay, w, body } = windowEl('msgbox', m.caption || 'Phonaria', m.id);
  w.dataset.kind = 'msgbox';
  const buttons = el('div', 'buttons');
  for (const [value, label] of BUTTONS[m.buttons] || BUTTONS.ok) {
    const b = el('button', '', label);
    b.dataset.answer = value;
    b.addEventListener('click', () => answer(m.id, value));
    buttons.append(b);
  }
  body.append(messageContent(m), buttons);
  w.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && (m.buttons === 'ok' || m.buttons === 'okcancel')) answer(m.id, m.buttons === 'ok' ? 'ok' : 'cancel');
  });
  modals.append(overlay);
  buttons.querySelector('button').focus();
  return overlay;
}

// The file dialog's box; resolves with the button's value once pressed.
export function localConfirm(text, okOnly) {
  return new Promise((resolve) => {
    const { overlay, w, body } = windowEl('msgbox', okOnly ? '打开' : '另存为', 'local');
    w.dataset.kind = 'local';
    const buttons = el('div', 'buttons');
    const choices = okOnly ? [['确定', true]] : [['是(Y)', true], ['否(N)', false]];
    for (const [label, value] of choices) {
      const b = el('button', '', label);
      b.addEventListener('click', () => { overlay.remove(); resolve(value); });
      buttons.append(b);
    }
    body.append(el('div', 'text', text), buttons);
    modals.append(overlay);
  });
}

export const localMessage = (text) => localConfirm(text, true);
