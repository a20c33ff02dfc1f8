import sys
from pathlib import Path

# The package from this checkout, whatever else is installed.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
