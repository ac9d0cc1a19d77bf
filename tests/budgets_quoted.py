"""The README quotes every budget of bench/compare/budgets.json with its
figure: a budget changed in one place and not the other fails here."""
import json
import sys
from pathlib import Path

source = Path(sys.argv[1])
budgets = json.loads((source / "bench" / "compare" / "budgets.json").read_text())
readme = " ".join((source / "README.md").read_text().split())
missing = []
for name, budget in budgets.items():
    if not isinstance(budget, dict):
        continue
    quote = budget["quote"].format(figure=budget["figure"])
    if quote not in readme:
        missing.append("%s: \"%s\"" % (name, quote))
if missing:
    print("README.md does not quote these budgets as bench/compare/budgets.json has them:\n  " + "\n  ".join(missing))
    sys.exit(1)
print("README.md quotes all %d budgets" % sum(isinstance(b, dict) for b in budgets.values()))
