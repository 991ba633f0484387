#!/usr/bin/env python3
"""Writes the phone images shipped under sim/images (run from anywhere; overwrites them)."""
import os, shutil, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "..", "images")

GSM = ("@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\x1bÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
       "¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà")

def semi_octets(digits):
    if len(digits) % 2: digits += "F"
    return "".join(digits[i + 1] + digits[i] for i in range(0, len(digits), 2))

def address(number):
    intl = number.startswith("+")
    digits = number.lstrip("+")
    return "%02X%02X%s" % (len(digits), 0x91 if intl else 0x81, semi_octets(digits))

def alpha_address(text):
    """An alphanumeric originator: GSM 7-bit packed, its length in semi-octets."""
    packed = pack7(septets(text))
    return "%02X%02X%s" % ((len(text) * 7 + 3) // 4, 0xD0, packed)

def smsc(number):
    body = ("91" if number.startswith("+") else "81") + semi_octets(number.lstrip("+"))
    return "%02X" % (len(body) // 2) + body

def pack7(septets, fill_bits=0):
    bits, nbits, out = 0, fill_bits, bytearray()
    for s in septets:
        bits |= s << nbits
        nbits += 7
        while nbits >= 8:
            out.append(bits & 0xFF); bits >>= 8; nbits -= 8
    if nbits: out.append(bits & 0xFF)
    return out.hex().upper()

def septets(text):
    return [GSM.index(c) for c in text]

def scts(y, mo, d, h, mi, s, tz_quarters=32):
    return semi_octets("%02d%02d%02d%02d%02d%02d" % (y % 100, mo, d, h, mi, s)) + semi_octets("%02d" % tz_quarters)

def deliver(sender, text, when, udh=None, ucs2=False, sc="+8613800100500", alpha=False):
    first = 0x04 | (0x40 if udh else 0)
    udh_hex = ""
    if udh:
        udh_hex = "%02X" % len(udh) + bytes(udh).hex().upper()
    if ucs2:
        ud = text.encode("utf-16-be").hex().upper()
        udl = len(udh_hex) // 2 + len(ud) // 2
        dcs = 0x08
    else:
        sp = septets(text)
        if udh:
            hl = len(udh) + 1
            fill = (7 - (hl * 8) % 7) % 7
            ud = pack7(sp, fill)
            udl = (hl * 8 + fill) // 7 + len(sp)
            ud = ud  # header octets precede the packed text
        else:
            ud = pack7(sp)
            udl = len(sp)
        dcs = 0x00
    sender_field = alpha_address(sender) if alpha else address(sender)
    return smsc(sc) + "%02X" % first + sender_field + "00" + "%02X" % dcs + scts(*when) + "%02X" % udl + udh_hex + ud

def submit(dest, text, ref=0, ucs2=False, sc="+8613800100500"):
    if ucs2:
        ud = text.encode("utf-16-be").hex().upper(); udl = len(ud) // 2; dcs = 0x08
    else:
        ud = pack7(septets(text)); udl = len(text); dcs = 0x00
    return smsc(sc) + "11" + "%02X" % ref + address(dest) + "00" + "%02X" % dcs + "AA" + "%02X" % udl + ud

def status_report(recipient, ref, sent, done, sc="+8613800100500"):
    return smsc(sc) + "06" + "%02X" % ref + address(recipient) + scts(*sent) + scts(*done) + "00"

def bmp(width, height, pattern):
    """A 1-bit BMP as the phones keep their logos."""
    row_bytes = ((width + 31) // 32) * 4
    pixels = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(width):
            if pattern(x, y): row[x // 8] |= 0x80 >> (x % 8)
        pixels += row
    header = struct.pack("<2sIHHI", b"BM", 62 + len(pixels), 0, 0, 62)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(pixels), 2835, 2835, 2, 2)
    palette = bytes([255, 255, 255, 0, 0, 0, 0, 0])
    return header + info + palette + bytes(pixels)

def midi(notes, tempo=500000):
    track = bytearray(b"\x00\xFF\x51\x03" + tempo.to_bytes(3, "big") + b"\x00\xC0\x00")
    for note, ticks in notes:
        track += b"\x00\x90" + bytes([note, 100])
        track += bytes([0x81, ticks - 128]) if ticks >= 128 else bytes([ticks])
        track += b"\x80" + bytes([note, 0])
    track += b"\x00\xFF\x2F\x00"
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + bytes(track))

def qp(text):
    return "".join("=%02X" % b for b in text.encode("utf-8"))

def vcard(name, tel, extra=""):
    if all(ord(c) < 128 for c in name):
        n = "N:%s\r\n" % name
    else:
        n = "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:%s\r\n" % qp(name)
    return ("BEGIN:VCARD\r\nVERSION:2.1\r\n" + n + "TEL;CELL:%s\r\n" % tel + extra + "END:VCARD\r\n").encode()

def vcal(summary, start, end, alarm=None):
    if all(ord(c) < 128 for c in summary):
        s = "DESCRIPTION:%s\r\n" % summary
    else:
        s = "DESCRIPTION;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:%s\r\n" % qp(summary)
    a = "AALARM:%s\r\n" % alarm if alarm else ""
    return ("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:MISCELLANEOUS\r\n" + s +
            "DTSTART:%s\r\nDTEND:%s\r\n" % (start, end) + a + "END:VEVENT\r\nEND:VCALENDAR\r\n").encode()

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))

def image(name, ini, sm_book, me_book, sm_sms, me_sms, objects, files):
    root = os.path.join(IMAGES, name)
    shutil.rmtree(root, ignore_errors=True)
    write(os.path.join(root, "phone.ini"), "".join("%s = %s\n" % kv for kv in ini))
    for store, rows in (("SM", sm_book), ("ME", me_book)):
        write(os.path.join(root, "phonebook", store + ".txt"),
              "# index\tnumber\ttype\tname (UTF-8)\n" +
              "".join("%d\t%s\t%d\t%s\n" % (i, n, 145 if n.startswith("+") else 129, nm) for i, n, nm in rows))
    for store, rows in (("SM", sm_sms), ("ME", me_sms)):
        write(os.path.join(root, "sms", store + ".txt"),
              "# index\tstat\tPDU (hex, with service-centre field)\n" + "".join("%d\t%d\t%s\n" % r for r in rows))
    for fname, data in objects.items():
        write(os.path.join(root, "objects", fname), data)
    for path, data in files.items():
        if path.endswith("/"):
            write(os.path.join(root, "files", path, ".keep"), b"")
        else:
            write(os.path.join(root, "files", path), data)

def main():
    when = (9, 9, 28, 14, 5, 0)
    logo = bmp(101, 64, lambda x, y: (x // 8 + y // 8) % 2 == 0)
    small_logo = bmp(16, 16, lambda x, y: x == y or x == 15 - y)
    tune = midi([(60, 96), (64, 96), (67, 96), (72, 192)])
    long_text = ("This is a long message that goes on past one hundred and sixty characters so that "
                 "the phone must keep it as two linked parts; here is the second half of it, signed Li.")
    concat1 = [0x00, 0x03, 0x2A, 0x02, 0x01]
    concat2 = [0x00, 0x03, 0x2A, 0x02, 0x02]
    ems = [0x0B, 0x02, 0x00, 0x03]  # predefined sound 3 at the start of the text
    demo_sms_me = [
        (1, 1, deliver("+8613912345678", "Hello from Wang, see you at 7?", when)),
        (2, 0, deliver("+8613687654321", "明天下午三点开会，请准时参加。", (9, 9, 29, 9, 30, 0), ucs2=True)),
        (3, 1, deliver("+8613912345678", long_text[:153], (9, 9, 30, 8, 0, 0), udh=concat1)),
        (4, 1, deliver("+8613912345678", long_text[153:], (9, 9, 30, 8, 0, 5), udh=concat2)),
        (5, 0, deliver("+491701234567", "Happy birthday!", (9, 10, 1, 0, 0, 1), udh=ems)),
        (6, 3, submit("+8613912345678", "OK, 7 it is.", ref=17)),
        (7, 2, submit("13800138000", "草稿：周末去爬山？", ucs2=True)),
        (8, 0, status_report("+8613912345678", 17, (9, 9, 28, 14, 6, 0), (9, 9, 28, 14, 6, 9))),
    ]
    demo_sms_sm = [
        (1, 1, deliver("10086", "Your balance is 12.50 yuan.", (9, 9, 20, 10, 0, 0))),
        (2, 1, deliver("+8613711112222", "李雷：周五见！", (9, 9, 21, 18, 30, 0), ucs2=True)),
    ]
    sm_book = [(1, "+8613912345678", "Wang Wei"), (2, "13687654321", "张三"), (3, "10086", "Service"),
               (5, "+491701234567", "Anna Schmidt")]
    me_book = [(1, "+8613711112222", "李雷"), (2, "+8613722223333", "韩梅梅"), (3, "02112345678", "Office"),
               (4, "+33612345678", "Émile Zola")]
    files = {
        "Bitmap/Sunset.bmp": logo,
        "Bitmap/小图.bmp": small_logo,
        "Ringing tone/Ring1.mid": tune,
        "Ringing tone/铃声.mid": midi([(72, 48), (76, 48), (79, 96)] * 4),
        # As the phone writes them: message files of one record each, with the status octet.
        "SMS/00000001.smi": message_file(1, [(1, deliver("+8613912345678", "Saved message", when))]),
        "SMS/00000002.smo": message_file(1, [(5, submit("+8613912345678", "Sent and saved", ref=3))]),
        "eBook/": b"",
        "Misc/readme.txt": "Notes kept on the phone.\r\n",
        "Misc/备忘录.txt": "买牛奶\r\n".encode("utf-8"),
        "telecom/pb/1.vcf": vcard("Wang Wei", "+8613912345678"),
        "telecom/pb/2.vcf": vcard("张三", "13687654321", "EMAIL;INTERNET:zhang@example.com\r\n"),
        "telecom/pb/3.vcf": vcard("Émile Zola", "+33612345678"),
        "telecom/cal/1.vcs": vcal("Team meeting", "20091005T090000", "20091005T100000", "20091005T085000"),
        "telecom/cal/2.vcs": vcal("生日聚会", "20091010T190000", "20091010T220000"),
    }
    objects = {"bmp-0.bmp": logo, "bmp-2.bmp": small_logo, "bmp-3.bmp": small_logo, "mid-0.mid": tune}
    ini = [("manufacturer", "SIEMENS"), ("model", "S55"), ("revision", "21"), ("imei", "350123456789012"),
           ("imsi", "460001234567890"), ("battery", "0,80"), ("signal", "24,99"),
           ("service_centre", "+8613800100500"), ("clock", "host"), ("memory_total", "393216"),
           ("phonebook.SM.capacity", "250"), ("phonebook.ME.capacity", "500"),
           ("sms.SM.capacity", "30"), ("sms.ME.capacity", "100")]
    image("demo-s55", ini, sm_book, me_book, demo_sms_sm, demo_sms_me, objects, files)

    small_ini = [kv for kv in ini if kv[0] not in ("clock", "memory_total")] + [
        ("clock", "2009-09-28 14:05:00"), ("memory_total", "65536")]
    image("test-small", small_ini,
          [(1, "123456", "张三"), (2, "+8613912345678", "Wang Wei")], [(1, "10086", "Service")],
          [(1, 1, deliver("+8613912345678", "hello", when))],
          [(1, 0, deliver("+8613687654321", "你好", when, ucs2=True)), (2, 2, submit("13800138000", "draft"))],
          {"bmp-0.bmp": small_logo},
          {"Bitmap/a.bmp": small_logo, "Ringing tone/铃声.mid": tune, "SMS/": b"", "eBook/": b"",
           "telecom/pb/1.vcf": vcard("张三", "123456"),
           "telecom/cal/1.vcs": vcal("Meeting", "20091005T090000", "20091005T100000")})
    sms_image(small_ini)
    contacts_edge(small_ini)
    hostile(ini)

def message_file(layout, pdus):
    """A phone message file: layout 0 holds one PDU at offset 6, layout 1 records of a status
    octet and a PDU, 176 octets each, from offset 16."""
    if layout == 0:
        return bytes([0x0B, 0x0B, 0x00, 0, 0, 0]) + bytes.fromhex(pdus[0][1])
    out = bytes([0x0B, 0x0B, 0x01]) + bytes(13)
    for status, pdu in pdus:
        record = bytes([status]) + bytes.fromhex(pdu)
        out += record + b"\xFF" * (176 - len(record))
    return out

def sms_image(ini):
    """The short-message page's tests: every status in phone memory with a linked pair, an EMS
    sound and a report for the sent message; hostile texts, numbers and headers on the SIM;
    message files of both layouts and an empty one in the phone's SMS folder."""
    long_text = ("This is a long message that goes on past one hundred and sixty characters so that "
                 "the phone must keep it as two linked parts; here is the second half of it, signed Li.")
    me = [
        (1, 1, deliver("+8613912345678", "Hello from Wang, see you at 7?", (9, 9, 28, 14, 5, 0))),
        (2, 0, deliver("+8613687654321", "明天下午三点开会", (9, 9, 29, 9, 30, 0), ucs2=True)),
        (3, 1, deliver("+8613912345678", long_text[:153], (9, 9, 30, 8, 0, 0), udh=[0x00, 0x03, 0x2A, 0x02, 0x01])),
        (4, 1, deliver("+8613912345678", long_text[153:], (9, 9, 30, 8, 0, 5), udh=[0x00, 0x03, 0x2A, 0x02, 0x02])),
        (5, 0, deliver("+491701234567", "Happy birthday!", (9, 10, 1, 0, 0, 1), udh=[0x0B, 0x02, 0x05, 0x03])),
        (6, 3, submit("+8613912345678", "OK, 7 it is.", ref=17)),
        (7, 2, submit("13800138000", "Draft", ref=0)),
        (8, 0, status_report("+8613912345678", 17, (9, 9, 28, 14, 6, 0), (9, 9, 28, 14, 6, 9))),
    ]
    sm = [
        (1, 1, deliver("<b>x</b>&", "</td></tr></table><script>alert(1)</script>&amp;", (9, 9, 1, 1, 1, 1), alpha=True)),
        (2, 1, deliver("+8613900000001", "<img src=x onerror=alert(1)>\r\n第二行", (9, 9, 2, 2, 2, 2), ucs2=True,
                       udh=[0x0B, 0x02, 0x08, 0x01, 0x0B, 0x02, 0x02, 0x01])),
        (3, 1, deliver("+8613900000002", "a<b>c", (9, 9, 3, 3, 3, 3),
                       udh=[0x0D, 0x02, 0xC8, 0x00, 0x18, 0x01, 0xFF, 0x14, 0x01, 0x00])),
    ]
    files = {
        "SMS/a.smi": message_file(0, [(1, deliver("+8613912345678", "Saved in layout 0", (9, 9, 28, 14, 5, 0)))]),
        "SMS/b.smo": message_file(1, [(5, submit("+8613912345678", "Sent in layout 1", ref=3))]),
        "SMS/empty.smi": b"",
        "eBook/": b"",
    }
    image("test-sms", ini, [(1, "+8613912345678", "Wang Wei")], [], sm, me, {}, files)

def contacts_edge(ini):
    """Contacts with hostile texts, a VIP entry on the SIM card, a card the phone cannot give
    back whole, and small phonebooks (for faults in the middle of one)."""
    hostile = ('BEGIN:VCARD\r\nVERSION:2.1\r\nN:<script>alert(1)</script>\r\n'
               'TEL;CELL:13900000002\r\n'
               'EMAIL;INTERNET:x" onmouseover="alert(2)@example.com\r\n'
               'URL:javascript:alert(3)\r\nORG:<b>Evil & Co</b>\r\nEND:VCARD\r\n').encode()
    safe = vcard("Secure Site", "13900000003", "URL:https://example.com/a?b=1&c=2\r\n")
    broken = b"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Cut short\r\nTEL;CELL:13900000004\r\n"
    edge_ini = [kv for kv in ini if not kv[0].startswith("phonebook.")] + [
        ("phonebook.SM.capacity", "6"), ("phonebook.ME.capacity", "6")]
    image("contacts-edge", edge_ini,
          [(1, "+8613900000001", "Li VIP!"), (2, "5551234", "<img src=x onerror=alert(4)>")],
          [(1, "1001", "One"), (2, "1002", "Two"), (3, "1003", "Three"), (5, "1005", "Five")],
          [], [], {},
          {"telecom/pb/0.vcf": broken, "telecom/pb/1.vcf": hostile, "telecom/pb/2.vcf": safe,
           "telecom/cal/": b""})

# Texts of the hostile phone. A script that runs sets top.__pwned or opens a dialog; a tag that
# is parsed asks a host that must never be asked (evil.invalid).
H_IMG = "<img src=//evil.invalid/i onerror=top.__pwned=1>"
H_SVG = '"><svg onload=top.__pwned=2>'
H_SCRIPT = "<script>top.__pwned=3</script>"
H_JS = "javascript:top.__pwned=4"
H_ENTITY = "&lt;b&gt;kept&amp;"
H_QUOTE = "'\"><iframe src=//evil.invalid/f>"
# Names a file system keeps (no "/" and no NUL): slash look-alikes (division slash, fraction
# slash, fullwidth solidus), escaped dots and separators, climbs. Names with a backslash are not
# shipped (install tools take it for a separator): the browser test adds them to its copy.
H_FILE_NAMES = [
    "<img src=x onerror=alert(5)>",
    '"><svg onload=alert(6)>',
    "..%5c..%5c..%5cclimb.txt",
    "%2e%2e%2f%2e%2e%2fclimb.txt",
    "\u2215..\u2215..\u2215climb.txt",
    "\u2044..\u2044climb.txt",
    "\uff0f..\uff0fclimb.txt",
    "...",
    "'quoted' \"twice\".txt",
    "ctl\x01\x1b[31m\ttab.txt",
    "&lt;kept&gt;.txt",
    "javascript:alert(7)",
]

def hostile(ini):
    """A phone whose every text is hostile: markup and script, entity text that must stay
    literal, names that try to leave a folder, numbers that try to end an AT field."""
    when = (9, 9, 28, 14, 5, 0)
    small_logo = bmp(16, 16, lambda x, y: x == y or x == 15 - y)
    tune = midi([(60, 96), (64, 96)])
    # The maker stays SIEMENS: the program talks to no other (the browser test gives a copy
    # of this image a hostile maker); the model must not name a model with quirks.
    hostile_ini = [kv for kv in ini if kv[0] not in ("model", "revision", "imei", "imsi", "service_centre")] + [
        ("model", "S55" + H_SVG), ("revision", H_IMG), ("imei", "<b>3501</b>" + H_ENTITY),
        ("imsi", H_SCRIPT), ("service_centre", '+8613800100500",145' + H_QUOTE)]
    sm_book = [(1, '13900000001";AT+CMGD=1;"', H_IMG), (2, "1,2;3", H_SVG), (3, "+86<b>139</b>", H_ENTITY),
               (4, "5551234", H_SCRIPT)]
    me_book = [(1, '"\x1bAT+CPBW=1', H_JS), (2, "1002", H_QUOTE), (3, "1003", "name\x01\x1b[31m\u202e")]
    sms_sm = [
        (1, 1, deliver('"\r\nAT+CMGD=', H_SCRIPT, when, alpha=True)),
        (2, 0, deliver('<b>x";,', H_IMG + "\r\n" + H_ENTITY, (9, 9, 29, 9, 30, 0), alpha=True, ucs2=True)),
    ]
    sms_me = [
        (1, 1, deliver("+8613900000001", H_SVG + H_QUOTE, (9, 9, 30, 8, 0, 0), ucs2=True)),
        (2, 0, deliver('x;\r\nATZ', H_JS, (9, 9, 30, 8, 0, 5), alpha=True)),
        (3, 2, submit("13800138000", H_SCRIPT + "\x01", ucs2=True)),
    ]
    card = ("BEGIN:VCARD\r\nVERSION:2.1\r\n"
            "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:%s\r\n"
            "TEL;CELL:13900000009\";AT+CMGD=1\r\n"
            "TEL;HOME:%s\r\n"
            "EMAIL;INTERNET:%s@evil.invalid\r\n"
            "URL:%s\r\n"
            "ORG:%s\r\n"
            "ADR;HOME:;;%s;%s;;;\r\n"
            "END:VCARD\r\n")
    cards = {
        "telecom/pb/1.vcf": (card % (qp(H_IMG), "1,2;3", H_SVG, H_JS, qp(H_SCRIPT), H_ENTITY,
                                     "City<i>")).encode(),
        "telecom/pb/2.vcf": (card % (qp(H_ENTITY), "5551234", "x\" onmouseover=\"alert(8)", "//evil.invalid/u",
                                     H_QUOTE, H_IMG, H_JS)).encode(),
        "telecom/cal/1.vcs": vcal(H_IMG + H_ENTITY, "20091005T090000", "20091005T100000", "20091005T085000"),
        "telecom/cal/2.vcs": ("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nCATEGORIES:%s\r\n"
                              "DESCRIPTION;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:%s\r\nLOCATION:%s\r\n"
                              "DTSTART:20091010T190000\r\nDTEND:20091010T220000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
                              % (H_SVG, qp(H_SCRIPT + H_QUOTE), H_IMG)).encode(),
    }
    files = dict(cards)
    for i, name in enumerate(H_FILE_NAMES):
        files["Misc/" + name] = "file %d\r\n" % i
    for folder in ("<b>" + H_SVG, "%2e%2e", "\uff0f..\uff0f"):
        files["Misc/" + folder + "/inner " + H_ENTITY + ".txt"] = "inner\r\n"
    files.update({
        "Bitmap/" + H_FILE_NAMES[0] + ".bmp": small_logo,
        "Bitmap/%2e%2e%2fclimb.bmp": small_logo,
        "Bitmap/'quoted' \"twice\".bmp": small_logo,
        "Ringing tone/" + H_FILE_NAMES[1] + ".mid": tune,
        "Ringing tone/%2e%2e%2f%2e%2e%2fclimb.mid": tune,
        "Ringing tone/ctl\x01\x1b.mid": tune,
        "eBook/" + H_FILE_NAMES[0] + ".wmlc": b"x",
        "eBook/%2e%2e%2fclimb.wmlc": b"x",
        "SMS/" + H_FILE_NAMES[1] + ".smi": message_file(0, [(1, deliver("+8613900000001", H_SCRIPT, when, ucs2=True))]),
        "SMS/..%5c..%5cclimb.smo": message_file(0, [(3, submit("13800138000", H_IMG, ucs2=True))]),
        "SMS/%2e%2e%2fclimb.smi": message_file(0, [(1, deliver("+8613900000001", H_ENTITY, when, ucs2=True))]),
    })
    image("hostile", hostile_ini, sm_book, me_book, sms_sm, sms_me, {"bmp-0.bmp": small_logo, "mid-0.mid": tune}, files)

if __name__ == "__main__":
    main()
