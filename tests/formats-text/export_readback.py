"""Reads an exported file back with the standard readers Debian ships and prints
what they found as JSON, for the export tests to compare with what was written.

    export_readback.py vcf|ics|xml|csv FILE
"""
import csv
import io
import json
import sys
import xml.etree.ElementTree as ET

import vobject


def text_of(component, name):
    lines = component.contents.get(name, [])
    return [line.value for line in lines]


def read_vcf(data):
    cards = []
    for card in vobject.readComponents(data.decode("utf-8"), validate=True):
        n = card.n.value
        adr = card.contents.get("adr")
        cards.append({
            "version": card.version.value,
            "fn": card.fn.value,
            "n": [n.family, n.given, n.additional, n.prefix, n.suffix],
            "org": [v for line in card.contents.get("org", []) for v in line.value],
            "tel": [[",".join(line.params.get("TYPE", [])), line.value]
                    for line in card.contents.get("tel", [])],
            "email": text_of(card, "email"),
            "adr": [adr[0].value.street, adr[0].value.city, adr[0].value.code,
                    adr[0].value.country] if adr else [],
            "url": text_of(card, "url"),
            "categories": [v for line in card.contents.get("categories", []) for v in line.value],
        })
    return cards


def read_ics(data):
    calendar = vobject.readOne(data.decode("utf-8"), validate=True)
    events = []
    for event in calendar.vevent_list:
        def one(name):
            lines = event.contents.get(name)
            return lines[0].value if lines else None
        start = one("dtstart")
        end = one("dtend")
        alarms = []
        for alarm in event.contents.get("valarm", []):
            trigger = alarm.trigger.value
            alarms.append({"action": alarm.action.value,
                           "trigger_seconds": int(trigger.total_seconds())})
        events.append({
            "uid": one("uid"),
            "dtstamp": one("dtstamp").isoformat() if one("dtstamp") else None,
            "start": start.isoformat() if start else None,
            "end": end.isoformat() if end else None,
            "summary": one("summary"),
            "description": one("description"),
            "rrule": one("rrule"),
            "categories": [v for line in event.contents.get("categories", []) for v in line.value],
            "alarms": alarms,
        })
    return {"version": calendar.version.value, "events": events}


def read_xml(data):
    root = ET.fromstring(data)
    return {"tag": root.tag, "count": root.get("count"),
            "messages": [dict(sms.attrib) for sms in root]}


def read_csv(data):
    rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline=""), strict=True))
    return rows


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        data = f.read()
    reader = {"vcf": read_vcf, "ics": read_ics, "xml": read_xml, "csv": read_csv}[kind]
    json.dump(reader(data), sys.stdout, ensure_ascii=False)


main()
