# The words of the navigation pages (navigation.cmake).
set(chaptersHeading "Kapitel")
set(manualTitle "Handbuch Kelvanta 2.7")
